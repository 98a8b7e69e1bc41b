// The resources of both programs as Windows finds them in the files: the
// application manifest (resource 1 of type RT_MANIFEST, the one a process
// gets) and the version information shown in the file's properties.
#include "common/win/gbk_text.h"
#include "tests/wine/support/process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Widens byte by byte, so it is correct only for ASCII text.
std::wstring wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

struct program_case {
  const char* file_name;
  const wchar_t* description;
};

const program_case PROGRAMS[] = {
    {"shuoyun.opt", L"朔云中文设置程序"},
    {"edit.exe", L"朔云中文文件编辑器"},
};

// The narrow program path is converted as GBK text before it is handed to the wide Windows
// functions.
std::wstring path_of(const program_case& program) {
  return sy::wide_from_gbk(sy_test::program_dir() + program.file_name);
}

// The program's manifest as stored, or the empty text when it has none.
std::string manifest_of(const std::wstring& path) {
  // Mapped as a data file and image resource, so the file's resources can be looked up without the
  // program itself being loaded to run.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return "";
  std::string text;
  if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24 /* RT_MANIFEST */))) {
    const void* data = LockResource(LoadResource(module, found));
    // The manifest is not zero-terminated, so its length comes from SizeofResource.
    if (data) text.assign(static_cast<const char*>(data), SizeofResource(module, found));
  }
  FreeLibrary(module);
  return text;
}

// The version block of the file, empty when it has none.
std::vector<char> version_block_of(const std::wstring& path) {
  DWORD ignored = 0;
  // The size is 0 when the file has no version information. The vector is then empty, and it is
  // also cleared if reading the block fails.
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  std::vector<char> block(size);
  if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, block.data())) block.clear();
  return block;
}

std::wstring string_value(std::vector<char>& block, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  // Only this one language and code-page string table is queried, so strings stored under another
  // pair read as empty.
  const std::wstring query = std::wstring(L"\\StringFileInfo\\080404b0\\") + name;
  if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0) return L"";
  // Copies up to the terminating zero, which the length also counts.
  return std::wstring(static_cast<const wchar_t*>(value));  // the length counts the zero
}

class program_resources : public ::testing::TestWithParam<program_case> {};

TEST_P(program_resources, manifest_runs_as_invoker_declares_windows_versions_and_display_scaling) {
  const std::string manifest = manifest_of(path_of(GetParam()));
  ASSERT_FALSE(manifest.empty()) << "no manifest in " << GetParam().file_name;
  for (const char* wanted : {
           "level=\"asInvoker\"",
           "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
           ">true/pm</dpiAware>",
           ">PerMonitorV2, PerMonitor</dpiAwareness>",
       })
    EXPECT_NE(manifest.find(wanted), std::string::npos) << wanted;
  // The layouts are measured with the classic controls, not version 6.
  EXPECT_EQ(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
}

TEST_P(program_resources, version_information_names_the_program_and_the_project_version) {
  std::vector<char> block = version_block_of(path_of(GetParam()));
  ASSERT_FALSE(block.empty()) << "no version information in " << GetParam().file_name;

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT size = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
  // Builds major.minor.build from the fixed file version. For example, dwFileVersionMS 0x00010002
  // with 3 in the high word of dwFileVersionLS gives "1.2.3"; the low word of dwFileVersionLS is
  // not compared.
  const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(numbers, SY_PROJECT_VERSION);
  // The product version must equal the file version in all four parts.
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
  EXPECT_EQ(fixed->dwFileType, DWORD(VFT_APP));

  EXPECT_EQ(string_value(block, L"FileDescription"), GetParam().description);
  EXPECT_EQ(string_value(block, L"OriginalFilename"), wide(GetParam().file_name));
  EXPECT_EQ(string_value(block, L"FileVersion"), wide(SY_PROJECT_VERSION));
  EXPECT_EQ(string_value(block, L"ProductVersion"), wide(SY_PROJECT_VERSION));
  EXPECT_NE(string_value(block, L"LegalCopyright").find(L"MIT"), std::wstring::npos);
}

// Names each instance by the file name's first letter, "settings" for shuoyun.opt and "editor"
// otherwise.
INSTANTIATE_TEST_SUITE_P(both, program_resources, ::testing::ValuesIn(PROGRAMS),
                         [](const auto& info) { return std::string(info.param.file_name[0] == 's' ? "settings" : "editor"); });

}  // namespace
