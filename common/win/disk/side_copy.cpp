/*
 * Writes new dated copies beside a file, or in the user's room where that fails, and replaces the
 * programs' own files whole. All of it goes through write_vanishing_file and create_whole_file, so
 * a kill leaves no partial file.
 */
#include "common/win/disk/side_copy.h"

#include "common/win/disk/file_identity.h"
#include "common/win/disk/guarded.h"
#include "common/win/disk/journal.h"
#include "common/win/disk/names.h"
#include "common/win/disk/new_file.h"

namespace sy {

namespace {

bool taken(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

// The copy as a new file in `folder`; a name taken meanwhile is passed over.
DWORD write_copy_in(const std::wstring& folder, const file_names& names, std::string_view bytes,
                    const wchar_t* what, std::wstring& copy) {
  const std::wstring file_name = copy_base_name(names, folder);
  const uint64_t now = time_now();
  // Starting as taken makes the loop run at least once. It stops at the first result that is not a
  // taken name, after ten tries at most, and each try names the copy from the same `now`.
  DWORD error = ERROR_FILE_EXISTS;
  for (int tries = 0; taken(error) && tries < 10; ++tries) {
    copy = dated_name(folder, file_name, what, now);
    file_handle file;
    error = write_vanishing_file(copy, bytes, file);
    // If keep_file fails, the handle closes with the mark still set, and the copy vanishes.
    if (error == 0) error = keep_file(file.get());
  }
  return error;
}

}  // namespace

DWORD keep_side_copy(const std::wstring& path, std::string_view bytes, const wchar_t* what, std::wstring& copy_path) {
  copy_path.clear();
  return guarded([&]() -> DWORD {
    const file_names names = names_of(path);
    if (names.target.empty()) return ERROR_INVALID_NAME;
    std::wstring copy;
    DWORD error = write_copy_in(folder_of(names.target), names, bytes, what, copy);
    // Where the folder takes no new file, the user's room does.
    const std::wstring room = error != 0 ? user_room(JOURNAL_ROOM) : std::wstring();
    if (!room.empty()) {
      const std::wstring folder = file_api_path(room);
      make_user_room(folder);
      error = write_copy_in(folder + L"\\", names, bytes, what, copy);
    }
    if (error == 0) copy_path = display_path(copy);
    return error;
  });
}

DWORD write_own_file(const std::wstring& path, std::string_view bytes) {
  return guarded([&]() -> DWORD {
    bool exists = false;
    // `replace` is true, so an existing file is written over, and `exists` is never looked at.
    return create_whole_file(file_api_path(path), bytes, NEW_FILE_SUFFIX, true, exists);
  });
}

}  // namespace sy
