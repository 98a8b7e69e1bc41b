// Both programs speak to Windows only in UTF-16: any ANSI function they
// import would turn a Chinese text into the system code page's idea of it
// on every system that is not Chinese. Their import tables are read from
// the built files, so nothing slips in through a macro or a library.
#include "tests/wine/imports/pe_imports.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sy_test {
namespace {

// The DLLs whose ANSI functions take or give text in the system code page.
const char* const TEXT_DLLS[] = {"user32.dll",   "kernel32.dll", "gdi32.dll",   "comdlg32.dll",
                                 "comctl32.dll", "advapi32.dll", "shell32.dll"};

// ANSI functions imported by the runtime that MinGW-w64 links in, never by
// our code, and no text of ours passes through them: the POSIX threads
// runtime (libwinpthread) for unnamed events and semaphores and its debug
// output ...
const imported_function RUNTIME_IMPORTS[] = {
    {"kernel32.dll", "CreateEventA"},
    {"kernel32.dll", "CreateSemaphoreA"},
    {"kernel32.dll", "OutputDebugStringA"},
};
// ... and, in 32-bit images only, the start-up code (crtbegin.o) that looks
// up the unwinder's DLL by its fixed ASCII name.
const imported_function RUNTIME_IMPORTS_32[] = {
    {"kernel32.dll", "GetModuleHandleA"},
    {"kernel32.dll", "LoadLibraryA"},
};

bool is_text_dll(const std::string& dll) {
  return std::any_of(std::begin(TEXT_DLLS), std::end(TEXT_DLLS), [&](const char* d) { return dll == d; });
}

bool is_runtime_import(const imported_function& f, bool pe32_plus) {
  const auto same = [&](const imported_function& r) { return r.dll == f.dll && r.function == f.function; };
  return std::any_of(std::begin(RUNTIME_IMPORTS), std::end(RUNTIME_IMPORTS), same) ||
         (!pe32_plus && std::any_of(std::begin(RUNTIME_IMPORTS_32), std::end(RUNTIME_IMPORTS_32), same));
}

bool is_ansi(const std::string& function) { return !function.empty() && function.back() == 'A'; }

bool imports(const pe_imports& table, const std::string& dll, const std::string& function) {
  return std::any_of(table.functions.begin(), table.functions.end(),
                     [&](const imported_function& f) { return f.dll == dll && f.function == function; });
}

class program_imports : public testing::TestWithParam<const char*> {};

TEST_P(program_imports, no_ansi_function_of_the_windows_text_dlls) {
  const std::optional<pe_imports> table = read_pe_imports(read_bytes(bin_dir() + GetParam()));
  ASSERT_TRUE(table) << "not an executable image";
  // The table was read, not merely found empty: every program creates windows.
  ASSERT_TRUE(imports(*table, "user32.dll", "CreateWindowExW"));
  EXPECT_EQ(table->pe32_plus, sizeof(void*) == 8);
  std::vector<std::string> ansi;
  for (const imported_function& f : table->functions)
    if (is_text_dll(f.dll) && is_ansi(f.function) && !is_runtime_import(f, table->pe32_plus)) {
      ansi.push_back(f.dll + "!" + f.function);
    }
  EXPECT_EQ(ansi, std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(programs, program_imports, testing::Values("shuoyun.opt", "edit.exe"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "edit.exe" ? "edit" : "shuoyun_opt";
                         });

// Every start of the editor would map the common dialogs' library and, with
// it, the shell's and the printing system's (some 10 MB at a 1 MB table):
// the Find and Replace dialogs load it when one first opens.
TEST(program_imports, the_editor_leaves_the_dialogs_library_until_a_dialog_opens) {
  const std::optional<pe_imports> table = read_pe_imports(read_bytes(bin_dir() + "edit.exe"));
  ASSERT_TRUE(table);
  ASSERT_TRUE(imports(*table, "user32.dll", "CreateWindowExW"));
  std::vector<std::string> eager;
  for (const imported_function& f : table->functions)
    if (f.dll == "comdlg32.dll" || f.dll == "shell32.dll" || f.dll == "ole32.dll") eager.push_back(f.dll + "!" + f.function);
  EXPECT_EQ(eager, std::vector<std::string>());
}

// The reader on an image of the other width, so that a 32-bit build of the
// programs is guarded as well: the system's own 32-bit Notepad, where the
// system has a 32-bit part.
TEST(pe_imports, reads_a_32_bit_image) {
  wchar_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring notepad = std::wstring(windows) + L"\\syswow64\\notepad.exe";
  const HANDLE file = CreateFileW(notepad.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no 32-bit system part";
  std::string bytes(size_t(GetFileSize(file, nullptr)), '\0');
  DWORD read = 0;
  ReadFile(file, &bytes[0], DWORD(bytes.size()), &read, nullptr);
  CloseHandle(file);
  const std::optional<pe_imports> table = read_pe_imports(bytes);
  ASSERT_TRUE(table);
  EXPECT_FALSE(table->pe32_plus);
  EXPECT_TRUE(imports(*table, "user32.dll", "CreateWindowExW"));
}

TEST(pe_imports, refuses_what_is_no_image) {
  EXPECT_FALSE(read_pe_imports(""));
  EXPECT_FALSE(read_pe_imports("MZ"));
  std::string truncated = read_bytes(bin_dir() + "edit.exe").substr(0, 1024);
  EXPECT_FALSE(read_pe_imports(truncated));
}

}  // namespace
}  // namespace sy_test
