// A save killed while it rewrote a table in place, and then another program
// writing the table (as the input method stores a phrase): opening the file
// in either real program keeps the other program's content exactly, says once
// where the copy of the old content is, and that copy opens as the old
// content.
#include "common/win/file_io.h"
#include "common/win/gbk_text.h"
#include "editor/editor_commands.h"
#include "tests/wine/editor/editor_process.h"
#include "tests/wine/settings_e2e/dialog_process.h"
#include "tests/wine/settings_load_save/product_install.h"
#include "common/win/disk/repair.h"
#include "tests/wine/store/generated_table.h"
#include "tests/wine/store/save_driver.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/process.h"
#include "tests/wine/support/windows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace sy_test;

// Large contents are compared with ==, never EXPECT_EQ: a failure would make
// GoogleTest print and diff them whole.
// The killed save goes in small pieces (the driver's --piece), three of the
// old table and three of the new: the programs, which repair in their own
// large pieces, then read in one piece a journal written in three.
constexpr size_t OLD_SIZE = 3 * SMALL_SAVE_PIECE;
constexpr size_t NEW_SIZE = 5 * SMALL_SAVE_PIECE / 2;
// The other program's line, after a line end of its own: the file it found
// may end inside a line.
const std::string THEIR_LINE = "\r\nzzzz 外来词\r\n";
// A table of whole lines, ending in a line end.
std::string whole_lines(std::string table) {
  table.resize(table.rfind("\r\n") + 2);
  return table;
}

// A line of the editor's text area, read as a user sees it, in GBK.
std::string line_of(HWND edit, int line) {
  wchar_t buffer[512] = {};
  buffer[0] = static_cast<wchar_t>(sizeof buffer / sizeof *buffer - 1);
  const LRESULT length = SendMessageW(edit, EM_GETLINE, line, reinterpret_cast<LPARAM>(buffer));
  return sy::gbk_from_wide(std::wstring(buffer, static_cast<size_t>(length)));
}

int lines_in(const std::string& bytes) {
  int lines = 1;
  for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++lines;
  return lines;
}

// The editor shows these bytes: as many lines, the same first line, and the
// same line before the last (the last line of a table ending in a line end
// is empty).
void expect_shown(const editor_process& editor, const std::string& bytes) {
  const int lines = static_cast<int>(SendMessageW(editor.text_area(), EM_GETLINECOUNT, 0, 0));
  EXPECT_EQ(lines, lines_in(bytes));
  EXPECT_EQ(line_of(editor.text_area(), 0), bytes.substr(0, bytes.find("\r\n")));
  const size_t last_end = bytes.rfind("\r\n");
  const size_t last_start = bytes.rfind("\r\n", last_end - 1) + 2;
  EXPECT_EQ(line_of(editor.text_area(), lines - 2), bytes.substr(last_start, last_end - last_start));
}

// What another program writes over the torn file, as the input method
// stores a phrase, or as a tool that read the file before the save writes
// back what it read.
struct other_write {
  const char* name;
  std::string (*bytes)(const std::string& torn, const std::string& old_content);
};
const other_write OTHER_WRITES[] = {
    {"appends a line", [](const std::string& torn, const std::string&) { return torn + THEIR_LINE; }},
    {"writes back a shorter old content",
     [](const std::string&, const std::string& old_content) {
       return whole_lines(old_content.substr(0, old_content.size() - SMALL_SAVE_PIECE / 10));
     }},
};

// Ends a save of the second table over `path` (holding the first) at each
// step in turn until one leaves the file half rewritten: true then. `save_as`
// is the name the save is made under (empty: `path`).
bool leave_torn_save(const std::string& path, const std::string& old_content, const std::string& save_as = "") {
  temp_directory scratch;
  const std::string new_content = scratch / "new.bin";
  write_bytes(new_content, generated_table(2, NEW_SIZE));
  for (unsigned step = 1; step < 100; ++step) {
    child_process driver(bin_dir() + "sy_save_driver.exe", small_pieces_argument() + "\"" +
                                                               (save_as.empty() ? path : save_as) + "\" \"" +
                                                               new_content + "\" " + std::to_string(step) + ":0");
    EXPECT_TRUE(driver.wait_for_exit(60000));
    EXPECT_EQ(driver.exit_code(), KILLED_AT_STEP) << "the save completed before any step tore the file";
    if (driver.exit_code() != KILLED_AT_STEP) break;
    if (read_bytes(path) != old_content) return true;
    // Ended before the file was touched: the next load tidies up.
    EXPECT_EQ(sy::repair_killed_save(sy::wide_from_gbk(path)), 0u);
  }
  ADD_FAILURE() << "no step left the file half rewritten";
  return false;
}

// A torn save, then another program writes the file. Returns what that
// program wrote.
std::string torn_save_then_other_write(const std::string& path, const std::string& old_content,
                                       const other_write& other) {
  if (!leave_torn_save(path, old_content)) return old_content;
  const std::string theirs = other.bytes(read_bytes(path), old_content);
  const HANDLE writer = CreateFileW(sy::wide_from_gbk(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD written = 0;
  EXPECT_TRUE(writer != INVALID_HANDLE_VALUE &&
              WriteFile(writer, theirs.data(), DWORD(theirs.size()), &written, nullptr) && SetEndOfFile(writer));
  CloseHandle(writer);
  return theirs;
}

// A box the dialog shows before its window (a kept copy's notice during
// start-up), or null once `timeout_ms` has passed.
HWND wait_for_start_up_box(const dialog_process& dialog, DWORD timeout_ms = 20000) {
  const ULONGLONG end = GetTickCount64() + timeout_ms;
  for (;;) {
    const HWND box = find_top_level([&](HWND w) {
      return process_of(w) == dialog.id() && class_of(w) == "#32770" && IsWindowVisible(w);
    });
    if (box || GetTickCount64() >= end || !dialog.running()) return box;
    pump_messages_for(20);
  }
}

// The line of a box's text that names our copy.
std::string copy_named_in(const std::string& text) {
  const size_t at = text.find(".存盘前-");
  if (at == std::string::npos) return "";
  const size_t start = text.rfind('\n', at) + 1;  // npos + 1 == 0
  const size_t end = text.find_first_of("\r\n", at);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(interrupted_save, the_editor_keeps_the_other_programs_write_and_names_the_copy) {
  for (const other_write& other : OTHER_WRITES) {
  SCOPED_TRACE(other.name);
  temp_directory dir;
  const std::string path = dir / "shuoyun.usr";
  const std::string old_content = whole_lines(generated_table(1, OLD_SIZE));
  write_bytes(path, old_content);
  const std::optional<std::string> theirs = torn_save_then_other_write(path, old_content, other);

  std::string copy;
  {
    editor_process editor("\"" + path + "\"");
    const HWND box = editor.wait_for_box("信息");
    ASSERT_NE(box, nullptr) << "the user was not told";
    const std::string text = box_text(box);
    EXPECT_NE(text.find(path), std::string::npos) << text;
    copy = copy_named_in(text);
    ASSERT_FALSE(copy.empty()) << text;
    // The box comes before the file is read.
    EXPECT_EQ(editor.status_length(), 0u);
    press_box_button(box, IDOK);
    ASSERT_NE(editor.wait_until_ready(), nullptr);
    EXPECT_TRUE(read_file(path) == *theirs) << "the other program's write was lost";
    expect_shown(editor, *theirs);
  }
  EXPECT_TRUE(read_file(copy) == old_content) << "the copy named is not the old content as it stands";
  {
    editor_process editor("\"" + copy + "\"");
    ASSERT_NE(editor.wait_until_ready(), nullptr);
    EXPECT_EQ(editor.find_box("信息"), nullptr);
    expect_shown(editor, old_content);
  }
  {
    editor_process editor("\"" + path + "\"");
    ASSERT_NE(editor.wait_until_ready(), nullptr);
    EXPECT_EQ(editor.find_box("信息"), nullptr) << "told twice";
    EXPECT_TRUE(read_file(path) == *theirs);
  }
  }
}

TEST(interrupted_save, the_settings_dialog_keeps_the_other_programs_write_and_names_the_copy) {
  product_install install;
  install.register_directory();
  const std::string path = install.settings_path();
  const std::string old_content = "[状态栏]\r\n皮肤名称=w_fox.ini\r\n" + whole_lines(generated_table(1, OLD_SIZE));
  write_bytes(path, old_content);
  const std::optional<std::string> theirs = torn_save_then_other_write(path, old_content, OTHER_WRITES[1]);

  dialog_process dialog("");
  const HWND box = wait_for_start_up_box(dialog);
  ASSERT_NE(box, nullptr) << "the user was not told";
  const std::string text = dialog_process::texts_of(box);
  EXPECT_NE(text.find(path), std::string::npos) << text;
  const std::string copy = copy_named_in(text);
  ASSERT_FALSE(copy.empty()) << text;
  PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  ASSERT_NE(dialog.wait_for_window(), nullptr);
  EXPECT_TRUE(read_file(path) == *theirs) << "the other program's write was lost";
  EXPECT_TRUE(read_file(copy) == old_content) << "the copy named is not the old content as it stands";
  dialog.press("放弃");
  EXPECT_TRUE(dialog.wait_for_exit());
  EXPECT_TRUE(read_file(path) == *theirs);
  DeleteFileA(copy.c_str());
}

}  // namespace

namespace {

// What another program left in the temporary folder, named as an earlier
// version of these programs named a save's companions, is not theirs now: a
// reader that lets others only read keeps neither program from reading the
// file.
TEST(interrupted_save, a_leftover_in_the_temporary_folder_locks_no_reader_out) {
  wchar_t temp[MAX_PATH + 1];
  ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
  const std::string leftover = sy::gbk_from_wide(temp) + "~sy0badf00d";
  write_bytes(leftover + ".rec", "~sysave2");
  write_bytes(leftover + ".bak", "old");
  product_install install;
  install.register_directory();
  const std::string settings = "[高级设置]\r\n自动调频=1\r\n";
  write_bytes(install.settings_path(), settings);
  const HANDLE holder = CreateFileW(sy::wide_from_gbk(install.settings_path()).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  {
    dialog_process dialog("");
    ASSERT_NE(dialog.wait_for_window(), nullptr);
    const HWND check = dialog.find_control("Button", "启用自动调频功能");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED) << "the dialog did not read the file";
    dialog.press("放弃");
    EXPECT_TRUE(dialog.wait_for_exit());
  }
  {
    editor_process editor("\"" + install.settings_path() + "\"");
    ASSERT_NE(editor.wait_until_ready(), nullptr);
    EXPECT_EQ(editor.find_box("Error"), nullptr) << "the editor did not read the file";
    EXPECT_EQ(line_of(editor.text_area(), 1), "自动调频=1");
  }
  CloseHandle(holder);
  EXPECT_TRUE(read_file(install.settings_path()) == settings);
  DeleteFileW(sy::wide_from_gbk(leftover + ".rec").c_str());
  DeleteFileW(sy::wide_from_gbk(leftover + ".bak").c_str());
}

}  // namespace

namespace {

// A file of the user's that has the name of one of ours is never taken: not
// when a program opens the file beside it, not when it saves it.
TEST(interrupted_save, a_users_file_with_the_name_of_one_of_ours_is_left_as_it_is) {
  const std::string users_own = "用户自己的笔记\r\n";
  for (const char* suffix : {".存盘中", ".写入中"}) {
    SCOPED_TRACE(suffix);
    {
      temp_directory dir;
      const std::string path = dir / "shuoyun.usr";
      write_bytes(path, "aaaa 工\r\n");
      write_bytes(path + suffix, users_own);
      editor_process editor("\"" + path + "\"");
      ASSERT_NE(editor.wait_until_ready(), nullptr);
      EXPECT_EQ(read_file(path + suffix), users_own) << "opening the file took the user's";
      editor.choose(sy::SAVE_AND_EXIT_COMMAND);
      ASSERT_TRUE(editor.wait_for_exit());
      EXPECT_EQ(editor.exit_code(), 0u);
      EXPECT_EQ(read_file(path), "aaaa 工\r\n");
      EXPECT_EQ(read_file(path + suffix), users_own) << "the save took the user's file";
    }
    product_install install;
    install.register_directory();
    const std::string settings = "[高级设置]\r\n自动调频=1\r\n";
    install.write_file("shuoyun.ini", settings);
    install.write_file(std::string("shuoyun.ini") + suffix, users_own);
    for (const char* button : {"放弃", "确认"}) {
      SCOPED_TRACE(button);
      dialog_process dialog("");
      ASSERT_NE(dialog.wait_for_window(), nullptr);
      dialog.press(button);
      EXPECT_TRUE(dialog.wait_for_exit());
      EXPECT_EQ(install.read_file(std::string("shuoyun.ini") + suffix), users_own);
    }
    EXPECT_NE(install.read_file("shuoyun.ini").find("自动调频=1"), std::string::npos);
  }
}

// While the box that names a kept copy waits for the user, the file is
// nobody's to hold: another program reads and writes it, and a dialog
// started meanwhile reads the settings in it. The copy is made once.
TEST(interrupted_save, nothing_is_held_while_the_kept_copy_box_waits) {
  product_install install;
  install.register_directory();
  const std::string path = install.settings_path();
  const std::string old_content = "[高级设置]\r\n自动调频=1\r\n" + whole_lines(generated_table(1, OLD_SIZE));
  write_bytes(path, old_content);
  const std::string theirs = torn_save_then_other_write(path, old_content, OTHER_WRITES[1]);

  editor_process editor("\"" + path + "\"");
  const HWND box = editor.wait_for_box("信息");
  ASSERT_NE(box, nullptr) << "the user was not told";
  for (const DWORD access : {DWORD(GENERIC_READ), DWORD(GENERIC_WRITE)}) {
    SCOPED_TRACE(access == GENERIC_READ ? "reading, sharing only reading" : "writing");
    const DWORD sharing = access == GENERIC_READ ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
    const HANDLE other = CreateFileW(sy::wide_from_gbk(path).c_str(), access, sharing, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(other, INVALID_HANDLE_VALUE) << "the file is held: error " << GetLastError();
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  }
  {
    dialog_process dialog("");
    // The dialog may meet the same journal and tell about it too.
    const ULONGLONG end = GetTickCount64() + 20000;
    HWND window = nullptr;
    while (!window && GetTickCount64() < end && dialog.running()) {
      if (const HWND its_box = wait_for_start_up_box(dialog, 50)) PostMessageA(GetDlgItem(its_box, IDOK), BM_CLICK, 0, 0);
      window = dialog.wait_for_window(50);
    }
    ASSERT_NE(window, nullptr);
    const HWND check = dialog.find_control("Button", "启用自动调频功能");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED) << "the dialog did not read the file";
    dialog.press("放弃");
    EXPECT_TRUE(dialog.wait_for_exit());
  }
  press_box_button(box, IDOK);
  ASSERT_NE(editor.wait_until_ready(), nullptr);
  EXPECT_EQ(editor.find_box("Error"), nullptr);
  EXPECT_TRUE(read_file(path) == theirs) << "the other program's write was lost";
  std::vector<std::string> kept;
  for (const std::string& name : names_in(install.directory()))
    if (name.find(".存盘前-") != std::string::npos) kept.push_back(install.path_of(name));
  ASSERT_EQ(kept.size(), 1u) << "the old content was kept twice, or not at all";
  EXPECT_TRUE(read_file(kept[0]) == old_content);
  DeleteFileW(sy::wide_from_gbk(kept[0]).c_str());
}

// A save killed halfway is repaired from any name of the file: through a hard
// link in another folder, through its short name in a path over 260
// characters, and with its journal in the user's folder for a process that
// has no %LOCALAPPDATA% in its environment.
TEST(interrupted_save, a_killed_save_is_repaired_from_any_name_of_the_file) {
  enum class way { hard_link, short_name_long_path, no_local_app_data };
  for (const way w : {way::hard_link, way::short_name_long_path, way::no_local_app_data}) {
    SCOPED_TRACE(w == way::hard_link ? "hard link" : w == way::short_name_long_path ? "short name" : "no LOCALAPPDATA");
    temp_directory dir;
    std::string folder = dir.path();
    std::string name = "shuoyun.usr";
    if (w == way::short_name_long_path) {
      folder = "\\\\?\\" + folder;
      for (int i = 0; i < 3; ++i) {
        folder += "\\" + std::string(90, char('a' + i));
        ASSERT_TRUE(CreateDirectoryW(sy::wide_from_gbk(folder).c_str(), nullptr));
      }
    }
    // A name the folder's file system cannot lengthen by the journal's suffix.
    if (w == way::no_local_app_data) name = std::string(248, 'n') + ".usr";
    const std::string path = folder + "\\" + name;
    const std::string old_content = whole_lines(generated_table(1, OLD_SIZE));
    write_bytes(path, old_content);
    std::string opened_as = path;
    if (w == way::hard_link) {
      ASSERT_TRUE(CreateDirectoryW(sy::wide_from_gbk(dir / "other").c_str(), nullptr));
      opened_as = dir / "other\\link.usr";
      ASSERT_TRUE(CreateHardLinkW(sy::wide_from_gbk(opened_as).c_str(), sy::wide_from_gbk(path).c_str(), nullptr));
    } else if (w == way::short_name_long_path) {
      wchar_t short_name[MAX_PATH] = {};
      ASSERT_GT(GetShortPathNameW(sy::wide_from_gbk(path).c_str(), short_name, MAX_PATH), 0u);
      opened_as = sy::display_path(short_name).empty() ? "" : sy::gbk_from_wide(sy::display_path(short_name));
      ASSERT_LT(opened_as.size(), 260u);
    }
    ASSERT_TRUE(leave_torn_save(path, old_content));
    wchar_t local_app_data[MAX_PATH] = {};
    GetEnvironmentVariableW(L"LOCALAPPDATA", local_app_data, MAX_PATH);
    if (w == way::no_local_app_data) SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
    {
      editor_process editor("\"" + opened_as + "\"");
      const HWND ready = editor.wait_until_ready();
      SetEnvironmentVariableW(L"LOCALAPPDATA", local_app_data);
      ASSERT_NE(ready, nullptr);
      EXPECT_EQ(editor.find_box("信息"), nullptr) << "a torn file is put back without a word";
      EXPECT_TRUE(read_file(path) == old_content) << "the torn file was not put back";
      expect_shown(editor, old_content);
    }
  }
}

}  // namespace
