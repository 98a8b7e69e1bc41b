#include "common/win/disk/update.h"

#include "common/win/disk/guarded.h"
#include "common/win/disk/save.h"
#include "common/win/file_io.h"

#include <utility>

namespace sy {

namespace {

DWORD sharing_mode(read_sharing sharing) {
  return sharing == read_sharing::others_read ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
}

// Windows refuses to open a directory as a file; Wine opens it, and it
// would read as an empty text that no save can ever write.
DWORD refuse_a_directory(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return GetLastError();
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? ERROR_ACCESS_DENIED : 0;
}

file_read read_whole(const std::wstring& path, DWORD sharing) {
  file_read result;
  // A save in progress was waited for by the repair, which meets its journal.
  file_handle file(CreateFileW(file_api_path(path).c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) {
    result.error = GetLastError();
    return result;
  }
  result.error = refuse_a_directory(file.get());
  if (result.error == 0) result.error = read_to_end(file.get(), result.bytes);
  if (!CloseHandle(file.release()) && result.error == 0) result.error = GetLastError();
  if (result.error != 0) std::string().swap(result.bytes);  // the memory too: the error box needs some
  return result;
}

}  // namespace

file_read repair_then_read(const std::wstring& path, read_sharing sharing, const kept_copy_teller& tell) {
  if (path.empty()) return {ERROR_INVALID_NAME, {}};
  if (const DWORD error = repair_killed_save(path, tell)) return {error, {}};
  return read_whole(path, sharing_mode(sharing));
}

file_read read_as_is(const std::wstring& path) {
  if (path.empty()) return {ERROR_INVALID_NAME, {}};
  return read_whole(path, sharing_mode(read_sharing::others_read));
}

update_result update_file(const std::wstring& path, read_sharing sharing, const content_maker& make,
                          const kept_copy_teller& tell, int attempts) {
  update_result result;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const file_read now = repair_then_read(path, sharing, tell);
    if (now.error != 0 && !now.missing()) {
      result.failed = update_result::step::read;
      result.error = now.error;
      return result;
    }
    const new_content made = make(now);
    if (made.cancel) return result;
    const save_outcome saved =
        now.missing() ? save_if_absent(path, made.bytes) : save_if_unchanged(path, made.bytes, now.bytes);
    if (saved.error != 0) {
      result.failed = update_result::step::write;
      result.error = saved.error;
      result.journal_path = saved.journal_path;
      return result;
    }
    if (!saved.changed) {
      result.written = true;
      return result;
    }
    // The next look keeps a copy of the newer content.
    if (!made.side_copy.empty()) DeleteFileW(file_api_path(made.side_copy).c_str());
  }
  result.kept_changing = true;
  result.error = ERROR_SHARING_VIOLATION;
  return result;
}

}  // namespace sy
