/*
 * Writes new files so that no partial one survives. write_vanishing_file creates a file that
 * vanishes when its handle closes, then writes and flushes the bytes; keep_file clears that mark.
 * create_whole_file chains the two under a temporary name beside the target, then renames it into
 * place.
 */
#include "common/win/disk/new_file.h"

#include "common/win/disk/save_steps.h"

#include <algorithm>

namespace sy {

using namespace save_step;

namespace {

// Taken names are passed over, never written over.
constexpr int TRIES = 100;

bool taken(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

}  // namespace

DWORD write_vanishing_file(const std::wstring& name, std::string_view bytes, file_handle& file) {
  // Sharing removal lets the file be renamed into place while we hold it.
  file.reset(open(name, GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, CREATE_NEW));
  if (!file.valid()) return GetLastError();
  DWORD error = set_vanish_on_close(file.get(), true);
  if (error != 0) {
    // The vanish mark was not set, so closing alone would leave an empty file behind; it is
    // deleted by name instead.
    file.reset();
    delete_file(name);
    return error;
  }
  const size_t piece = save_piece();
  for (size_t at = 0; error == 0 && at < bytes.size(); at += piece)
    error = write_piece(file.get(), bytes.data() + at, std::min(piece, bytes.size() - at));
  if (error == 0) error = flush(file.get());
  if (error != 0) file.reset();  // it vanishes
  return error;
}

DWORD keep_file(HANDLE file) { return set_vanish_on_close(file, false); }

DWORD create_whole_file(const std::wstring& target, std::string_view bytes, const wchar_t* suffix, bool replace,
                        bool& exists) {
  exists = false;
  file_handle file;
  std::wstring temporary = target + suffix;
  DWORD error = write_vanishing_file(temporary, bytes, file);
  // Numbering starts at 2 because the first name has none: `a.txt` with suffix `.new` tries
  // `a.txt.new`, then `a.txt.new-2`, and so on up to `-100`.
  for (int n = 2; taken(error) && n <= TRIES; ++n) {
    temporary = target + suffix + L"-" + std::to_wstring(n);
    error = write_vanishing_file(temporary, bytes, file);
  }
  if (error == 0) error = keep_file(file.get());
  if (error == 0) error = move_file(temporary, target, replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (error != 0 && file.valid()) {
    // Not renamed: it goes with our handle.
    FILE_DISPOSITION_INFO vanish{TRUE};
    // Where the mark cannot be set again, closing the handle and deleting by name is what removes
    // the temporary.
    if (!SetFileInformationByHandle(file.get(), FileDispositionInfo, &vanish, sizeof vanish)) {
      file.reset();
      DeleteFileW(temporary.c_str());
    }
  }
  // Without `replace`, a target that is already there fails the rename with a taken-name error;
  // that is reported through `exists`, with 0 returned.
  exists = !replace && taken(error);
  return exists ? 0 : error;
}

}  // namespace sy
