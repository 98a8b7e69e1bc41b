// A save killed while it rewrote a table in place, and then another program
// writing the table (as the input method stores a phrase): opening the file
// in either real program keeps the other program's content exactly, says once
// where the copy of the old content is, and that copy opens as the old
// content.
#include "common/win/gbk_text.h"
#include "tests/wine/editor/editor_process.h"
#include "tests/wine/settings_e2e/dialog_process.h"
#include "tests/wine/settings_load_save/product_install.h"
#include "tests/wine/store/generated_table.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/process.h"
#include "tests/wine/support/windows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace sy_test;

// Large contents are compared with ==, never EXPECT_EQ: a failure would make
// GoogleTest print and diff megabytes.
constexpr size_t OLD_SIZE = 3u << 20;
constexpr size_t NEW_SIZE = 5u << 19;
// The other program's line, after a line end of its own: the file it found
// may end inside a line.
const std::string THEIR_LINE = "\r\nzzzz 外来词\r\n";
// Saves to kill before giving up on tearing one. A kill lands where it
// lands: on a busy machine the save often ends first, and about one try in
// five tears the file. Ten tries then all missed about one run in nine;
// forty miss about one in seven thousand. A miss costs a fraction of a
// second.
constexpr int KILL_ATTEMPTS = 40;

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

// Kills a save of the second table over `path` (holding the first) as soon
// as the file's first bytes change, until a kill leaves the file half
// rewritten; then writes it as another program would: what it read, and a
// line of its own. Returns what that program wrote, or nothing.
std::optional<std::string> killed_save_then_other_write(const std::string& path, const std::string& old_content,
                                                        std::string& tried) {
  // A reader that shares writing, as the input method holds its tables:
  // the save then goes in place.
  const HANDLE holder = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  if (holder == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::string new_content = generated_table(2, NEW_SIZE);
  std::optional<std::string> theirs;
  for (int attempt = 0; attempt < KILL_ATTEMPTS && !theirs; ++attempt) {
    const HANDLE ready = CreateEventA(nullptr, FALSE, FALSE, "sy_interrupted_save_e2e");
    child_process driver(bin_dir() + "sy_save_driver.exe",
                         "\"" + path + "\" 2 " + std::to_string(NEW_SIZE) + " sy_interrupted_save_e2e");
    const bool began = WaitForSingleObject(ready, 60000) == WAIT_OBJECT_0;
    CloseHandle(ready);
    if (!began) break;
    for (;;) {
      char head[64];
      DWORD read = 0;
      SetFilePointer(holder, 0, nullptr, FILE_BEGIN);
      if (ReadFile(holder, head, sizeof head, &read, nullptr) && std::string(head, read) != old_content.substr(0, 64)) {
        driver.end();
        break;
      }
      if (!driver.running()) break;
      SwitchToThread();
    }
    tried += " " + std::to_string(driver.end());
    const std::optional<std::string> now = file_contents(path);
    const bool torn = now && *now != old_content && *now != new_content;
    // Killed too early or too late, the old content goes back for another
    // try (the next save tidies up what this one left); else the other
    // program writes.
    const std::string bytes = torn ? *now + THEIR_LINE : old_content;
    const HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    DWORD written = 0;
    const bool wrote = writer != INVALID_HANDLE_VALUE &&
                       WriteFile(writer, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                       written == bytes.size() && SetEndOfFile(writer);
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    if (!wrote) break;
    if (torn) theirs = bytes;
    tried += torn ? "(torn)" : "(whole)";
  }
  CloseHandle(holder);
  return theirs;
}

// The line of a box's text that names our copy.
std::string copy_named_in(const std::string& text) {
  const size_t at = text.find("~sy");
  if (at == std::string::npos) return "";
  const size_t start = text.rfind('\n', at) + 1;  // npos + 1 == 0
  const size_t end = text.find_first_of("\r\n", at);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(interrupted_save, the_editor_keeps_the_other_programs_write_and_names_the_copy) {
  temp_directory dir;
  const std::string path = dir / "shuoyun.usr";
  const std::string old_content = whole_lines(generated_table(1, OLD_SIZE));
  write_bytes(path, old_content);
  std::string tried;
  const std::optional<std::string> theirs = killed_save_then_other_write(path, old_content, tried);
  ASSERT_TRUE(theirs.has_value()) << "no kill left the file half rewritten; the driver's exit codes:" << tried;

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
    EXPECT_EQ(line_of(editor.text_area(), lines_in(*theirs) - 2), "zzzz 外来词");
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

TEST(interrupted_save, the_settings_dialog_keeps_the_other_programs_write_and_names_the_copy) {
  product_install install;
  install.register_directory();
  const std::string path = install.settings_path();
  const std::string old_content = "[状态栏]\r\n皮肤名称=w_fox.ini\r\n" + generated_table(1, OLD_SIZE);
  write_bytes(path, old_content);
  std::string tried;
  const std::optional<std::string> theirs = killed_save_then_other_write(path, old_content, tried);
  ASSERT_TRUE(theirs.has_value()) << "no kill left the file half rewritten; the driver's exit codes:" << tried;

  dialog_process dialog("");
  HWND box = nullptr;
  for (int i = 0; i < 400 && !box; ++i, Sleep(50)) {
    box = find_top_level([&](HWND w) {
      return process_of(w) == dialog.id() && class_of(w) == "#32770" && IsWindowVisible(w);
    });
  }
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
