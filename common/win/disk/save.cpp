#include "common/win/disk/save.h"

#include "common/win/disk/file_identity.h"
#include "common/win/disk/guarded.h"
#include "common/win/disk/journal.h"
#include "common/win/disk/names.h"
#include "common/win/disk/new_file.h"
#include "common/win/disk/save_steps.h"

#include <algorithm>

namespace sy {

using namespace save_step;

namespace {

save_outcome failed(DWORD error) {
  save_outcome outcome;
  outcome.error = error;
  return outcome;
}

save_outcome changed() {
  save_outcome outcome;
  outcome.changed = true;
  return outcome;
}

// Writes `bytes` from the start of `file`, a piece a step.
DWORD write_from_start(HANDLE file, std::string_view bytes) {
  if (const DWORD error = seek(file, 0)) return error;
  const size_t piece = save_piece();
  for (size_t at = 0; at < bytes.size(); at += piece) {
    if (const DWORD error = write_piece(file, bytes.data() + at, std::min(piece, bytes.size() - at))) return error;
  }
  return 0;
}

// Refuses what Windows refuses (a read-only file, a directory) even where
// Wine running as root would let it through; ERROR_FILE_NOT_FOUND for a
// file that is not there.
DWORD check_writable(const std::wstring& target) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError();
  return attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY) ? ERROR_ACCESS_DENIED : 0;
}

// A file that another program deleted while holding it open lives on only
// until that program closes it: whatever we wrote would go with it. Windows
// refuses to open such a file; Wine opens it, and tells.
bool delete_pending(HANDLE file) {
  FILE_STANDARD_INFO standard{};
  return GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) && standard.DeletePending;
}

// The journal beside the file; where that cannot be (the folder takes no
// new file or has no room, a file not ours has the name, the file has
// several links), in the user's room.
DWORD arm_journal(const journal_places& places, HANDLE target, uint64_t old_size, const std::string& trailer,
                  const std::string_view& expected, bool& differs, std::vector<char>& buffer, file_handle& journal,
                  std::wstring& journal_name) {
  DWORD error = ERROR_INVALID_NAME;
  if (!places.beside.empty()) {
    journal_name = places.beside;
    error = write_journal(journal_name, target, old_size, trailer, &expected, differs, buffer, journal);
  }
  if (error == 0 || differs || places.room_name.empty()) return error;
  make_user_room(places.room);
  journal_name = places.room_name;
  return write_journal(journal_name, target, old_size, trailer, &expected, differs, buffer, journal);
}

// In place, through our handle. A shorter content is flushed before the
// cut, so a file of the new size always holds the whole new content.
DWORD write_in_place(HANDLE target, std::string_view bytes, uint64_t old_size) {
  DWORD error = write_from_start(target, bytes);
  if (error == 0 && bytes.size() < old_size) error = flush(target);
  if (error == 0) error = cut(target, bytes.size());
  if (error == 0) error = flush(target);
  return error;
}

save_outcome save_existing(const file_names& names, HANDLE target, std::string_view bytes, std::string_view expected) {
  save_outcome result;
  file_identity identity;
  if (!identity_of(target, identity)) return failed(GetLastError());
  const uint64_t old_size = size_of(target);
  if (old_size != expected.size()) return changed();

  file_names now = names;
  now.identity = identity;
  const std::string trailer =
      trailer_bytes(make_trailer(identity.volume, identity.index, old_size, bytes, time_now()));
  std::vector<char> buffer(save_piece());
  file_handle journal;
  std::wstring journal_name;
  bool differs = false;
  result.error = arm_journal(journal_places_for(now), target, old_size, trailer, expected, differs, buffer, journal,
                             journal_name);
  if (differs) return changed();
  if (result.error != 0) return result;

  result.error = write_in_place(target, bytes, old_size);
  if (result.error != 0 && put_back(journal.get(), target, old_size, buffer) != 0) {
    result.journal_path = display_path(journal_name);  // the next repair puts it back
    return result;
  }
  journal.reset();
  delete_file(journal_name);  // were it left, the next repair would find the file whole and remove it
  return result;
}

}  // namespace

save_outcome save_if_unchanged(const std::wstring& path, std::string_view bytes, std::string_view expected) {
  save_outcome result;
  result.error = guarded([&]() -> DWORD {
    const file_names names = names_of(path);
    if (names.target.empty()) return ERROR_INVALID_NAME;
    // A missing file holds the empty content; it is made only while still missing.
    const auto create = [&]() -> DWORD {
      if (!expected.empty()) return result.changed = true, 0;
      result = save_if_absent(path, bytes);
      return result.error;
    };
    if (const DWORD error = check_writable(names.target)) return error == ERROR_FILE_NOT_FOUND ? create() : error;
    // Others may read the file while we hold it, nobody else may write it.
    file_handle target(open(names.target, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING));
    if (!target.valid()) {
      const DWORD error = GetLastError();
      return error == ERROR_FILE_NOT_FOUND ? create() : error;  // deleted meanwhile
    }
    if (delete_pending(target.get())) return ERROR_ACCESS_DENIED;
    result = save_existing(names, target.get(), bytes, expected);
    return result.error;
  });
  return result;
}

save_outcome save_if_absent(const std::wstring& path, std::string_view bytes) {
  save_outcome result;
  result.error = guarded([&]() -> DWORD {
    const file_names names = names_of(path);
    if (names.target.empty()) return ERROR_INVALID_NAME;
    bool exists = false;
    const DWORD error = create_whole_file(names.target, bytes, NEW_FILE_SUFFIX, false, exists);
    result.changed = exists;
    return error;
  });
  return result;
}

}  // namespace sy
