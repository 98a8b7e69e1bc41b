// The editor keeps recovery copies of typed text in the prefix's local
// application data folder, also for the tests' files. Test directories are
// named after the process id and a counter, which come round again in a
// later run: a copy left behind would then be offered to a test that never
// typed, and its question box would stand in the test's way. Before and
// after the tests of this binary, every copy whose file's directory is gone
// is removed; copies of tests still running elsewhere keep their directory.
#include "editor/core/recovery_copy.h"
#include "common/win/disk/update.h"

#include <gtest/gtest.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

std::wstring copies_folder() {
  wchar_t* path = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path))) folder = path;
  CoTaskMemFree(path);
  return folder.empty() ? folder : folder + L"\\朔云中文\\未存盘的修改";
}

bool orphaned(const std::wstring& copy) {
  const sy::file_read file = sy::read_as_is(copy);
  if (file.error != 0) return false;
  const std::optional<sy::recovery_copy> opened = sy::open_recovery_copy(file.bytes);
  if (!opened) return true;  // nobody can use it
  const std::wstring path(opened->path.begin(), opened->path.end());
  return GetFileAttributesW(path.substr(0, path.rfind(L'\\')).c_str()) == INVALID_FILE_ATTRIBUTES;
}

void remove_orphaned_copies() {
  const std::wstring folder = copies_folder();
  if (folder.empty()) return;
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*.*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  for (const std::wstring& name : names) {
    const std::wstring path = folder + L"\\" + name;
    if (orphaned(path)) DeleteFileW(path.c_str());
  }
}

class recovery_cleanup : public testing::Environment {
 public:
  void SetUp() override { remove_orphaned_copies(); }
  void TearDown() override { remove_orphaned_copies(); }
};

testing::Environment* const cleanup = testing::AddGlobalTestEnvironment(new recovery_cleanup);

}  // namespace
