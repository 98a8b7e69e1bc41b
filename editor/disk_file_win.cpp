#include "editor/disk_file_win.h"

#include "common/win/file_io.h"
#include "common/win/safe_save.h"

namespace sy {
namespace {

// Others may read the file while we hold it, never write it.
HANDLE open_for_reading(const std::wstring& path) {
  return CreateFileW(file_api_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// Windows refuses to open a directory as a file; Wine opens it, and it
// would read as an empty text that no save can ever write.
DWORD refuse_a_directory(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return GetLastError();
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? ERROR_ACCESS_DENIED : 0;
}

}  // namespace

file_contents read_whole_file(const std::wstring& path) {
  // A save that was killed halfway may have left the file half written.
  if (const DWORD error = recover_interrupted_save(path)) return {error, {}};
  return read_repaired_file(path);
}

file_contents read_repaired_file(const std::wstring& path) {
  file_contents result;
  file_handle file(open_for_reading(path));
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

}  // namespace sy
