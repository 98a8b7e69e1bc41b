// edit.exe as a separate process, driven from outside as a user would drive
// it: its menu commands chosen, its message boxes answered, and the file's
// bytes, its time and the exit code checked afterwards.
#include "common/win/gbk_text.h"
#include "common/win/win_window_system.h"
#include "editor/editor_commands.h"
#include "tests/wine/editor/editor_process.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/windows.h"
#include "tests/wine/standin/standin_process.h"

#include <gtest/gtest.h>
#include <winioctl.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using sy::DISCARD_AND_EXIT_COMMAND;
using sy::SAVE_AND_EXIT_COMMAND;
using sy_test::editor_process;
using sy_test::in_quotes;
using sy_test::names_in;
using sy_test::read_bytes;
using sy_test::temp_directory;
using sy_test::write_bytes;

// Opens `path`, chooses "存盘退出" and waits for a clean end.
testing::AssertionResult save_unchanged(const std::string& arguments, const std::string& work_dir = "") {
  editor_process editor(arguments, work_dir);
  if (!editor.wait_until_ready()) return testing::AssertionFailure() << "no editor window";
  editor.choose(SAVE_AND_EXIT_COMMAND);
  if (!editor.wait_for_exit()) return testing::AssertionFailure() << "the editor did not end";
  if (editor.exit_code() != 0) return testing::AssertionFailure() << "exit code " << editor.exit_code();
  return testing::AssertionSuccess();
}

TEST(editor_e2e, shows_the_file_and_saves_it_back_by_the_line_rules) {
  struct file_case {
    const char* name;
    std::string before;
    std::u16string shown;
    std::string after;
  };
  const file_case cases[] = {
      {"no final line end", "a\r\nb", u"a\r\nb\r\n", "a\r\nb\r\n"},
      {"CR LF text stays as it is", "aaa 工\r\nbbb 了\r\n", u"aaa 工\r\nbbb 了\r\n", "aaa 工\r\nbbb 了\r\n"},
      {"a CR alone ends a line", "a\rb\r\n", u"a\r\nb\r\n", "a\r\nb\r\n"},
      {"LF alone is a character", "a\nb\n", u"a\nb\n\r\n", "a\nb\n\r\n"},
      {"empty file", "", u"", ""},
      {"a lone CR at the very end", "a\r", u"a\r\n", "a\r\n"},
      // Bytes that are no GBK character are shown as stand-ins and written
      // back as they were (0x80 is the euro sign); the part from 0x1A on is
      // not shown but kept.
      {"bytes that are not GBK and a 0x1A tail",
       std::string("\x81\r\n\xFF\xD6\xD0x\x80\r\n\x1A\xFFtail\0\r", 17),
       {0xDC81, u'\r', u'\n', 0xDCFF, 0x4E2D, u'x', 0x20AC, u'\r', u'\n'},
       std::string("\x81\r\n\xFF\xD6\xD0x\x80\r\n\x1A\xFFtail\0\r", 17)},
      {"0x1A at the start", "\x1A" "abc", u"", "\x1A" "abc"},
      // Zero bytes, as a table saved as UTF-16 elsewhere holds them: the
      // text must not end at the first one.
      {"zero bytes", std::string("a\0b\0\r\n\0\0c\r\n\0", 12),
       {u'a', 0xDC00, u'b', 0xDC00, u'\r', u'\n', 0xDC00, 0xDC00, u'c', u'\r', u'\n', 0xDC00, u'\r', u'\n'},
       std::string("a\0b\0\r\n\0\0c\r\n\0\r\n", 14)},
      {"zero bytes and a CR LF file", std::string("\0\0\0\r\nx\0\r\n", 9),
       {0xDC00, 0xDC00, 0xDC00, u'\r', u'\n', u'x', 0xDC00, u'\r', u'\n'}, std::string("\0\0\0\r\nx\0\r\n", 9)},
  };
  for (const file_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_directory dir;
    const std::string path = dir / "shuoyun.usr";
    write_bytes(path, c.before);
    editor_process editor(in_quotes(path));
    ASSERT_TRUE(editor.wait_until_ready());
    EXPECT_EQ(editor.text(), c.shown);
    editor.choose(SAVE_AND_EXIT_COMMAND);
    ASSERT_TRUE(editor.wait_for_exit());
    EXPECT_EQ(editor.exit_code(), 0u);
    EXPECT_EQ(read_bytes(path), c.after);
  }
}

TEST(editor_e2e, saves_what_the_user_typed) {
  temp_directory dir;
  const std::string path = dir / "quick.mb";
  write_bytes(path, "aa 工\r\n");
  editor_process editor(in_quotes(path));
  ASSERT_TRUE(editor.wait_until_ready());
  // Typing goes into the text from the start, before any click.
  EXPECT_EQ(editor.focus(), editor.text_area());
  editor.type_text(u"zz 朔云 \u20AC\r");
  editor.choose(SAVE_AND_EXIT_COMMAND);
  ASSERT_TRUE(editor.wait_for_exit());
  EXPECT_EQ(editor.exit_code(), 0u);
  EXPECT_EQ(read_bytes(path), "zz 朔云 \x80\r\naa 工\r\n");  // the euro sign is 0x80 in GBK
}

// Arguments are taken as the system's command line gives them: quoted with
// spaces, relative to the current directory, with Chinese names.
TEST(editor_e2e, finds_the_file_however_the_argument_names_it) {
  temp_directory dir;
  sy_test::make_dir(dir / "Program Files");
  sy_test::make_dir(dir / "Program Files\\朔云中文");
  const std::string spaced = dir / "Program Files\\朔云中文\\quick.mb";
  write_bytes(spaced, "a\rb");
  {
    // The status bar names the file as the argument gave it, without the quotes.
    editor_process editor(in_quotes(spaced));
    ASSERT_TRUE(editor.wait_until_ready());
    EXPECT_EQ(sy_test::window_text(editor.main_window()), "朔云中文");
    if (GetACP() == 936) {
      EXPECT_EQ(sy_test::ansi_window_text(editor.main_window()), "朔云中文");  // the bytes an ANSI program reads
    }
    const size_t path_length = size_t(MultiByteToWideChar(936, 0, spaced.data(), int(spaced.size()), nullptr, 0));
    EXPECT_EQ(editor.status_length(), std::u16string(u"当前文件：").size() + path_length);
  }
  EXPECT_TRUE(save_unchanged(in_quotes(spaced)));
  EXPECT_EQ(read_bytes(spaced), "a\r\nb\r\n");

  write_bytes(dir / "shuoyun.ini", "x");
  EXPECT_TRUE(save_unchanged("shuoyun.ini", dir.path()));
  EXPECT_EQ(read_bytes(dir / "shuoyun.ini"), "x\r\n");
}

TEST(editor_e2e, discard_asks_and_no_keeps_editing_yes_leaves_the_file_alone) {
  temp_directory dir;
  const std::string path = dir / "shuoyun.usr";
  write_bytes(path, "a\nb");
  const uint64_t time_before = sy_test::write_time_of(path);
  editor_process editor(in_quotes(path));
  ASSERT_TRUE(editor.wait_until_ready());
  editor.type_text(u"typed ");

  editor.choose(DISCARD_AND_EXIT_COMMAND);
  HWND box = editor.wait_for_box("信息");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(sy_test::box_text(box), "文件尚未保存，确认放弃退出吗？    \r");
  EXPECT_EQ(GetWindow(box, GW_OWNER), editor.main_window());
  EXPECT_NE(GetDlgItem(box, IDYES), nullptr);
  EXPECT_NE(GetDlgItem(box, IDNO), nullptr);
  EXPECT_EQ(GetDlgItem(box, IDCANCEL), nullptr);
  sy_test::press_box_button(box, IDNO);
  EXPECT_FALSE(editor.wait_for_exit(1500));
  EXPECT_EQ(editor.find_box("信息"), nullptr);
  EXPECT_EQ(editor.text(), u"typed a\nb\r\n");

  editor.choose(DISCARD_AND_EXIT_COMMAND);
  box = editor.wait_for_box("信息");
  ASSERT_NE(box, nullptr);
  sy_test::press_box_button(box, IDYES);
  ASSERT_TRUE(editor.wait_for_exit());
  EXPECT_EQ(editor.exit_code(), 0u);
  EXPECT_EQ(read_bytes(path), "a\nb");
  EXPECT_EQ(sy_test::write_time_of(path), time_before);
}

// The reload codes come from the name exactly as given, and only after the
// file has been written completely and closed.
TEST(editor_e2e, save_tells_the_input_method_which_file_to_reload) {
  struct reload_case {
    const char* path;  // below the test's directory
    std::vector<int> codes;
  };
  const reload_case cases[] = {
      {"shuoyun.usr", {113}},
      {"SHUOYUN.USR", {}},
      {"shuoyun.usr.bak", {113}},
      {"quick.mb\\shuoyun.ini", {105, 112}},
      {"readme.txt", {}},
  };
  for (const reload_case& c : cases) {
    SCOPED_TRACE(c.path);
    temp_directory dir;
    sy_test::make_dir(dir / "quick.mb");
    const std::string path = dir / c.path;
    write_bytes(path, "a");
    sy_test::standin_process input_method(dir / "received.log", path);
    ASSERT_TRUE(input_method.ready());
    EXPECT_TRUE(save_unchanged(in_quotes(path)));
    EXPECT_EQ(read_bytes(path), "a\r\n");
    EXPECT_EQ(input_method.reload_codes(), c.codes);
    for (const sy_test::standin_message& m : input_method.received()) {
      EXPECT_EQ(m.message, 1124u);
      EXPECT_EQ(m.lparam, 0);
      EXPECT_EQ(m.file_state, "3");  // the whole new file was on disk
    }
    EXPECT_EQ(input_method.close(), 0u);
  }
}

// An input method that has stopped answering must not freeze the editor: the
// file is saved, the user is told in one sentence after one wait of the
// bound, no further code is sent to the hung window, and the editor ends as
// usual. The stand-in answers again after a stall longer than the bound, so
// a code still sent after the first timed out would reach its log.
TEST(editor_e2e, save_with_a_hung_input_method_tells_the_user_and_ends) {
  temp_directory dir;
  sy_test::make_dir(dir / "quick.mb");
  const std::string path = dir / "quick.mb\\shuoyun.ini";  // two codes: 105, then 112
  write_bytes(path, "a");
  sy_test::standin_process input_method(dir / "received.log", path, sy_test::standin_mode::stalls);
  ASSERT_TRUE(input_method.ready());
  editor_process editor(in_quotes(path));
  ASSERT_TRUE(editor.wait_until_ready());

  const ULONGLONG bound = sy::RELOAD_REPLY_TIMEOUT_MS;
  const ULONGLONG start = GetTickCount64();
  editor.choose(SAVE_AND_EXIT_COMMAND);
  HWND box = editor.wait_for_box("信息", DWORD(3 * bound));
  const ULONGLONG took = GetTickCount64() - start;
  ASSERT_NE(box, nullptr) << "the editor still waits for the input method";
  EXPECT_GE(took, bound - bound / 20) << "gave up before the bound";
  EXPECT_LE(took, bound + bound / 2) << "waited more than once, or for the answer";
  EXPECT_EQ(GetWindow(box, GW_OWNER), editor.main_window());
  EXPECT_EQ(read_bytes(path), "a\r\n");
  EXPECT_NE(sy_test::box_text(box).find("输入法没有响应"), std::string::npos) << sy_test::box_text(box);
  ASSERT_TRUE(input_method.wait_until_answering()) << "the stand-in did not answer again";
  EXPECT_EQ(input_method.reload_codes(), std::vector<int>{105});
  sy_test::press_box_button(box, IDOK);
  ASSERT_TRUE(editor.wait_for_exit());
  EXPECT_EQ(editor.exit_code(), 0u);
  ASSERT_TRUE(input_method.wait_until_answering());
  EXPECT_EQ(input_method.reload_codes(), std::vector<int>{105});
}

TEST(editor_e2e, save_without_an_input_method_writes_and_ends) {
  temp_directory dir;
  const std::string path = dir / "shuoyun.usr";
  write_bytes(path, "a\rb");
  ASSERT_EQ(FindWindowA("SYCLASS_UI", nullptr), nullptr);
  EXPECT_TRUE(save_unchanged(in_quotes(path)));
  EXPECT_EQ(read_bytes(path), "a\r\nb\r\n");
}

// A file that cannot be loaded ends the editor with the system's error
// number, after a box that says so. The box is the still empty window's, so
// that the window takes no command while it is up.
TEST(editor_e2e, load_errors_end_the_editor_with_the_system_error_number) {
  enum class cause { missing_file, missing_directory, writer, uncheckable, directory };
  struct error_case {
    const char* name;
    cause what;
    DWORD error;
  };
  const error_case cases[] = {
      {"missing file", cause::missing_file, ERROR_FILE_NOT_FOUND},
      {"missing directory", cause::missing_directory, ERROR_PATH_NOT_FOUND},
      {"open for writing elsewhere", cause::writer, ERROR_SHARING_VIOLATION},
      // A failed save left the file torn, with its journal, and another
      // program lets others read the file but not write it: the file cannot
      // be repaired, so it is not shown, although it could be read.
      {"torn by a failed save, held by a reader", cause::uncheckable, ERROR_SHARING_VIOLATION},
      {"a directory as the file", cause::directory, ERROR_ACCESS_DENIED},
  };
  for (const error_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_directory dir;
    std::string path = dir / "shuoyun.usr";
    HANDLE holder = INVALID_HANDLE_VALUE;
    switch (c.what) {
      case cause::missing_file: break;
      case cause::missing_directory: path = dir / "none\\shuoyun.usr"; break;
      case cause::directory: sy_test::make_dir(path); break;
      case cause::writer:
        write_bytes(path, "aa 工\r\n");
        holder = CreateFileW(sy::wide_from_gbk(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        break;
      case cause::uncheckable:
        sy_test::leave_torn_save(path, "aa 工\r\nbb 式\r\n", "ab 工\r\n");
        holder = CreateFileW(sy::wide_from_gbk(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        break;
    }

    editor_process editor(in_quotes(path));
    ASSERT_TRUE(editor.wait_until_ready());
    if (c.what == cause::uncheckable) {
      // First why the file cannot be repaired, and where its old content is.
      const HWND notice = editor.wait_for_box("信息");
      ASSERT_NE(notice, nullptr);
      EXPECT_NE(sy_test::box_text(notice).find("shuoyun.usr.存盘中"), std::string::npos);
      sy_test::press_box_button(notice, IDOK);
    }
    HWND box = editor.wait_for_box("Error");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GetWindow(box, GW_OWNER), editor.main_window());
    EXPECT_FALSE(IsWindowEnabled(editor.main_window()));
    const std::string prefix = "Runtime error " + std::to_string(c.error) + " at ";
    EXPECT_EQ(sy_test::box_text(box).substr(0, prefix.size()), prefix) << sy_test::box_text(box);
    EXPECT_NE(GetDlgItem(box, IDOK), nullptr);
    sy_test::press_box_button(box, IDOK);
    ASSERT_TRUE(editor.wait_for_exit());
    EXPECT_EQ(editor.exit_code(), c.error);
    if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
  }
}

// A file of `size` bytes that holds no data: made by moving its end, it
// takes no room on a file system with holes (Wine makes it with ftruncate).
// False when the file system had to give it real blocks.
bool make_empty_file_of_size(const std::string& path, uint64_t size) {
  HANDLE file = CreateFileW(sy::wide_from_gbk(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD ignored = 0;
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);  // Windows needs asking
  LARGE_INTEGER end;
  end.QuadPart = LONGLONG(size);
  FILE_STANDARD_INFO info{};
  const bool made = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file) &&
                    GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info) &&
                    uint64_t(info.EndOfFile.QuadPart) == size && info.AllocationSize.QuadPart < (1 << 20);
  CloseHandle(file);
  return made;
}

// Whether this Linux host under Wine grants any allocation, however large
// (vm.overcommit_memory 1): a terabyte would then be read into memory.
bool host_grants_every_allocation() {
  if (!sy_test::running_under_wine()) return false;
  const std::optional<std::string> mode = sy_test::file_contents("Z:\\proc\\sys\\vm\\overcommit_memory");
  return mode && !mode->empty() && (*mode)[0] == '1';
}

// A file the editor cannot hold is refused as a file it cannot read: the load
// error box with number 8 (not enough memory) and that exit code, having read
// nothing. A 32-bit editor holds no file of 2 GB or more, and no block of
// memory near that size either; no system has memory for a terabyte. Empty
// files of these sizes cost no room and no time.
TEST(editor_e2e, a_file_too_large_for_memory_is_refused_with_error_8) {
  struct size_case {
    const char* name;
    uint64_t size;
  };
  std::vector<size_case> cases;
  if (sizeof(void*) == 4) {
    cases = {
        {"2 GB", uint64_t(1) << 31},
        {"over 4 GB, whose size a 32-bit size_t cuts to 1", (uint64_t(1) << 32) + 1},
        {"under 2 GB but no block of memory that large", 0x7FFF0000},
    };
  }
  if (!host_grants_every_allocation()) cases.push_back({"1 TB, more than memory", uint64_t(1) << 40});
  if (cases.empty()) GTEST_SKIP() << "this host would grant a 64-bit editor memory for a terabyte";
  for (const size_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_directory dir;
    const std::string path = dir / "shuoyun.usr";
    if (!make_empty_file_of_size(path, c.size)) GTEST_SKIP() << "this file system cannot hold an empty large file";
    editor_process editor(in_quotes(path));
    ASSERT_TRUE(editor.wait_until_ready());
    HWND box = editor.wait_for_box("Error");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(sy_test::box_text(box).rfind("Runtime error 8 at ", 0), 0u) << sy_test::box_text(box);
    sy_test::press_box_button(box, IDOK);
    ASSERT_TRUE(editor.wait_for_exit());
    EXPECT_EQ(editor.exit_code(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
  }
}

// The user ends the other program while the load error is shown and chooses
// "存盘退出" of the empty window: that must not replace the table with nothing.
TEST(editor_e2e, under_the_load_error_box_no_command_is_taken) {
  temp_directory dir;
  const std::string path = dir / "shuoyun.usr";
  write_bytes(path, "aa 工\r\n");
  HANDLE writer = CreateFileW(sy::wide_from_gbk(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  sy_test::standin_process input_method(dir / "received.log");
  editor_process editor(in_quotes(path));
  ASSERT_TRUE(editor.wait_until_ready());
  HWND box = editor.wait_for_box("Error");
  ASSERT_NE(box, nullptr);
  CloseHandle(writer);

  for (UINT command : {SAVE_AND_EXIT_COMMAND, DISCARD_AND_EXIT_COMMAND}) editor.choose(command);
  EXPECT_EQ(editor.wait_for_box("信息", 1500), nullptr);
  EXPECT_EQ(editor.find_box("存盘失败"), nullptr);
  EXPECT_EQ(read_bytes(path), "aa 工\r\n");
  sy_test::press_box_button(box, IDOK);
  ASSERT_TRUE(editor.wait_for_exit());
  EXPECT_EQ(editor.exit_code(), DWORD(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(read_bytes(path), "aa 工\r\n");
  EXPECT_EQ(input_method.reload_codes(), std::vector<int>{});
}

// A save that fails throws nothing away: a box owned by the window says what
// failed, on which file and why; the file stays as it was, nothing is sent,
// and the editor keeps the text and the caret. Once the cause is gone,
// "存盘退出" simply works.
TEST(editor_e2e, a_failed_save_keeps_editing_and_the_next_try_saves) {
  enum class cause { writer, reader, read_only, directory_gone };
  struct fault_case {
    const char* name;
    cause what;
    DWORD error;
  };
  const fault_case cases[] = {
      // The change check cannot read a file that another program writes.
      {"open for writing elsewhere", cause::writer, ERROR_SHARING_VIOLATION},
      // It can read it, but the file cannot be replaced while it is open.
      {"open for reading elsewhere", cause::reader, ERROR_SHARING_VIOLATION},
      {"read-only file", cause::read_only, ERROR_ACCESS_DENIED},
      {"directory gone", cause::directory_gone, ERROR_PATH_NOT_FOUND},
  };
  for (const fault_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_directory dir;
    const std::string folder = dir / "朔云中文";
    sy_test::make_dir(folder);
    const std::string path = folder + "\\shuoyun.usr";
    const std::string content = "aa 工\r\n";
    write_bytes(path, content);
    sy_test::standin_process input_method(dir / "received.log", path);
    ASSERT_TRUE(input_method.ready());
    editor_process editor(in_quotes(path));
    ASSERT_TRUE(editor.wait_until_ready());
    editor.type_text(u"zz 了\r");
    SendMessageW(editor.text_area(), EM_SETSEL, 1, 3);
    const std::u16string typed = editor.text();

    HANDLE other = INVALID_HANDLE_VALUE;
    switch (c.what) {
      case cause::writer:
        other = CreateFileW(sy::wide_from_gbk(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(other, INVALID_HANDLE_VALUE);
        break;
      case cause::reader:
        other = CreateFileW(sy::wide_from_gbk(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(other, INVALID_HANDLE_VALUE);
        break;
      case cause::read_only: ASSERT_TRUE(SetFileAttributesW(sy::wide_from_gbk(path).c_str(), FILE_ATTRIBUTE_READONLY)); break;
      case cause::directory_gone: sy_test::remove_tree(folder); break;
    }

    editor.choose(SAVE_AND_EXIT_COMMAND);
    HWND box = editor.wait_for_box("存盘失败");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GetWindow(box, GW_OWNER), editor.main_window());
    const std::u16string message = sy_test::box_wide_text(box);
    wchar_t wide_path[MAX_PATH] = {};
    MultiByteToWideChar(936, 0, path.c_str(), -1, wide_path, MAX_PATH);
    EXPECT_NE(message.find(reinterpret_cast<const char16_t*>(wide_path)), std::u16string::npos);
    const std::string number = std::to_string(c.error);
    EXPECT_NE(message.find(u"错误号 " + std::u16string(number.begin(), number.end())), std::u16string::npos)
        << sy_test::box_text(box);
    EXPECT_NE(message.find(u"存盘退出"), std::u16string::npos);
    sy_test::press_box_button(box, IDOK);

    EXPECT_FALSE(editor.wait_for_exit(1500));
    EXPECT_EQ(editor.find_box("存盘失败"), nullptr);
    EXPECT_EQ(editor.text(), typed);
    EXPECT_EQ(editor.selection(), (std::pair<DWORD, DWORD>(1, 3)));
    EXPECT_EQ(editor.focus(), editor.text_area());
    EXPECT_EQ(input_method.reload_codes(), std::vector<int>{});
    if (c.what == cause::directory_gone) {
      EXPECT_FALSE(sy_test::file_exists(folder));
    } else {
      EXPECT_EQ(read_bytes(path), content);
    }

    // The cause goes away; the same command now saves.
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    if (c.what == cause::read_only) SetFileAttributesW(sy::wide_from_gbk(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    if (c.what == cause::directory_gone) sy_test::make_dir(folder);
    editor.choose(SAVE_AND_EXIT_COMMAND);
    if (c.what == cause::directory_gone) {  // the file is gone: saving asks before making it anew
      box = editor.wait_for_box("信息");
      ASSERT_NE(box, nullptr);
      sy_test::press_box_button(box, IDYES);
    }
    ASSERT_TRUE(editor.wait_for_exit());
    EXPECT_EQ(editor.exit_code(), 0u);
    EXPECT_EQ(read_bytes(path), "zz 了\r\naa 工\r\n");
    EXPECT_EQ(input_method.reload_codes(), std::vector<int>{113});
  }
}

// A user table with `content`, open in the editor, the stand-in input method
// running.
struct open_table {
  explicit open_table(const std::string& content)
      : path(written(dir / "shuoyun.usr", content)), input_method(dir / "received.log", path), editor(in_quotes(path)) {}
  static std::string written(const std::string& path, const std::string& content) {
    write_bytes(path, content);
    return path;
  }
  bool ready() { return input_method.ready() && editor.wait_until_ready(); }

  temp_directory dir;
  const std::string path;
  sy_test::standin_process input_method;
  editor_process editor;
};

// A file deleted or moved away while the editor has it open: saving asks
// before making it anew.
TEST(editor_e2e, save_asks_before_making_a_deleted_file_anew) {
  open_table table("aa 工\r\n");
  ASSERT_TRUE(table.ready());
  const std::string& path = table.path;
  editor_process& editor = table.editor;
  sy_test::standin_process& input_method = table.input_method;
  ASSERT_TRUE(DeleteFileW(sy::wide_from_gbk(path).c_str()));

  editor.choose(SAVE_AND_EXIT_COMMAND);
  HWND box = editor.wait_for_box("信息");
  ASSERT_NE(box, nullptr);
  EXPECT_NE(sy_test::box_wide_text(box).find(u"删除"), std::u16string::npos);
  EXPECT_NE(GetDlgItem(box, IDNO), nullptr);
  sy_test::press_box_button(box, IDNO);
  EXPECT_FALSE(editor.wait_for_exit(1500));
  EXPECT_EQ(editor.focus(), editor.text_area());
  EXPECT_FALSE(sy_test::file_exists(path));
  EXPECT_EQ(input_method.reload_codes(), std::vector<int>{});

  editor.choose(SAVE_AND_EXIT_COMMAND);
  box = editor.wait_for_box("信息");
  ASSERT_NE(box, nullptr);
  sy_test::press_box_button(box, IDYES);
  ASSERT_TRUE(editor.wait_for_exit());
  EXPECT_EQ(editor.exit_code(), 0u);
  EXPECT_EQ(read_bytes(path), "aa 工\r\n");
  EXPECT_EQ(input_method.reload_codes(), std::vector<int>{113});
}

// Another program makes the file again while the question about making it
// anew is up. The save expects no file: it does not write over theirs, but
// reads it and merges, as with any change of another program.
TEST(editor_e2e, a_file_made_again_during_the_question_is_merged_not_overwritten) {
  open_table table("aa 工\r\nbb 了\r\n");
  ASSERT_TRUE(table.ready());
  const std::string& path = table.path;
  editor_process& editor = table.editor;
  editor.type_text(u"zz 朔云\r");
  ASSERT_TRUE(DeleteFileW(sy::wide_from_gbk(path).c_str()));

  editor.choose(SAVE_AND_EXIT_COMMAND);
  HWND box = editor.wait_for_box("信息");
  ASSERT_NE(box, nullptr);
  ASSERT_NE(sy_test::box_wide_text(box).find(u"删除或移走"), std::u16string::npos) << sy_test::box_text(box);
  write_bytes(path, "aa 工\r\nbb 了\r\ncc 中\r\n");  // theirs, with a line of their own
  sy_test::press_box_button(box, IDYES);

  box = editor.wait_for_box("信息");  // what the other program changed
  ASSERT_NE(box, nullptr);
  EXPECT_NE(sy_test::box_wide_text(box).find(u"加入 1 行，删除 0 行"), std::u16string::npos) << sy_test::box_text(box);
  sy_test::press_box_button(box, IDOK);
  ASSERT_TRUE(editor.wait_for_exit());
  EXPECT_EQ(editor.exit_code(), 0u);
  EXPECT_EQ(read_bytes(path), "zz 朔云\r\naa 工\r\nbb 了\r\ncc 中\r\n");
  EXPECT_EQ(table.input_method.reload_codes(), std::vector<int>{113});
}

// Writes into the file as the input method does while the editor has it
// open, sharing reading and writing: at the end, or (offset 0 and up) from
// `offset` on, the file cut after what was written.
void write_as_input_method(const std::string& path, const std::string& bytes, LONG offset = -1) {
  HANDLE file = CreateFileW(sy::wide_from_gbk(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  SetFilePointer(file, offset < 0 ? 0 : offset, nullptr, offset < 0 ? FILE_END : FILE_BEGIN);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr));
  EXPECT_EQ(written, bytes.size());
  if (offset >= 0) {
    EXPECT_TRUE(SetEndOfFile(file));
  }
  CloseHandle(file);
}

// Replaces the selection (start, end) of the editor's text by `text`.
void edit_text(const editor_process& editor, DWORD start, DWORD end, const std::u16string& text) {
  SendMessageW(editor.text_area(), EM_SETSEL, start, end);
  editor.type_text(text);
}

// The copies of `file_name` that a save kept beside it, by name.
std::vector<std::string> copies_beside(const temp_directory& dir, const std::string& file_name) {
  std::vector<std::string> copies;
  const std::string prefix = file_name + ".另存-";
  for (const std::string& name : names_in(dir.path())) {
    if (name.rfind(prefix, 0) == 0) copies.push_back(name);
  }
  return copies;
}

// The input method stores a chosen phrase in its user table at once, also
// while the editor is open. Saving keeps those lines and the user's edit,
// asks nothing, tells the input method once, and then says what the other
// program changed.
TEST(editor_e2e, save_keeps_lines_another_program_appended_while_editing) {
  open_table table("aa 工\r\nbb 了\r\ncc 在\r\n");
  ASSERT_TRUE(table.ready());
  const std::string& path = table.path;
  editor_process& editor = table.editor;
  sy_test::standin_process& input_method = table.input_method;
  edit_text(editor, 6, 8, u"bx");  // line 2
  write_as_input_method(path, "dd 的\r\n");
  write_as_input_method(path, "ee 是\r\n");

  editor.choose(SAVE_AND_EXIT_COMMAND);
  HWND box = editor.wait_for_box("信息");
  ASSERT_NE(box, nullptr);
  const std::u16string said = sy_test::box_wide_text(box);
  EXPECT_NE(said.find(u"加入 2 行，删除 0 行"), std::u16string::npos) << sy_test::box_text(box);
  EXPECT_EQ(GetDlgItem(box, IDNO), nullptr);  // told, not asked
  // Saved and announced before the box.
  EXPECT_EQ(read_bytes(path), "aa 工\r\nbx 了\r\ncc 在\r\ndd 的\r\nee 是\r\n");
  EXPECT_EQ(input_method.reload_codes(), std::vector<int>{113});
  sy_test::press_box_button(box, IDOK);
  ASSERT_TRUE(editor.wait_for_exit());
  EXPECT_EQ(editor.exit_code(), 0u);
  EXPECT_EQ(read_bytes(path), "aa 工\r\nbx 了\r\ncc 在\r\ndd 的\r\nee 是\r\n");
  EXPECT_EQ(input_method.reload_codes(), std::vector<int>{113});
  EXPECT_TRUE(copies_beside(table.dir, "shuoyun.usr").empty());
}

// Both changed one line, differently. The question names it; 否 writes
// nothing and goes back to the line; 是 saves the user's line with every
// other change of both sides and keeps the file's content beside it. A write
// of the other program while the question is up is not lost either: the
// save looks again and asks again.
TEST(editor_e2e, save_asks_where_both_changed_a_line_and_keeps_the_other_version_beside) {
  open_table table("aa 工\r\nbb 了\r\ncc 在\r\n");
  ASSERT_TRUE(table.ready());
  const std::string& path = table.path;
  editor_process& editor = table.editor;
  sy_test::standin_process& input_method = table.input_method;
  edit_text(editor, 6, 8, u"bu");    // line 2, also changed by the other program
  edit_text(editor, 12, 14, u"cu");  // line 3, only by the user
  const std::string disk = "aa 工\r\nbo 了\r\ncc 在\r\ndd 的\r\n";
  write_as_input_method(path, disk, 0);

  editor.choose(SAVE_AND_EXIT_COMMAND);
  HWND box = editor.wait_for_box("信息");
  ASSERT_NE(box, nullptr);
  std::u16string asked = sy_test::box_wide_text(box);
  EXPECT_NE(asked.find(u"第 2 行"), std::u16string::npos) << sy_test::box_text(box);
  EXPECT_NE(asked.find(u"bu 了"), std::u16string::npos);
  EXPECT_NE(asked.find(u"bo 了"), std::u16string::npos);
  ASSERT_NE(GetDlgItem(box, IDNO), nullptr);
  ASSERT_TRUE(sy_test::press_box_button(box, IDNO)) << "the box stayed";
  EXPECT_FALSE(editor.wait_for_exit(1500));
  EXPECT_EQ(editor.selection(), (std::pair<DWORD, DWORD>(6, 6)));  // at the line asked about
  EXPECT_EQ(read_bytes(path), disk);
  EXPECT_EQ(input_method.reload_codes(), std::vector<int>{});
  EXPECT_TRUE(copies_beside(table.dir, "shuoyun.usr").empty());

  editor.choose(SAVE_AND_EXIT_COMMAND);
  box = editor.wait_for_box("信息");
  ASSERT_NE(box, nullptr);
  ASSERT_NE(GetDlgItem(box, IDNO), nullptr);
  // The input method writes while the question is up.
  write_as_input_method(path, "ff 有\r\n");
  const std::string disk_now = disk + "ff 有\r\n";
  ASSERT_TRUE(sy_test::press_box_button(box, IDYES)) << "the box stayed";
  // The file changed between the look and the write: the save looked again.
  box = editor.wait_for_box("信息");
  ASSERT_NE(box, nullptr);
  ASSERT_NE(GetDlgItem(box, IDNO), nullptr) << sy_test::box_text(box);
  EXPECT_EQ(read_bytes(path), disk_now);
  ASSERT_TRUE(sy_test::press_box_button(box, IDYES)) << "the box stayed";

  box = editor.wait_for_box("信息");
  ASSERT_NE(box, nullptr);
  const std::u16string told = sy_test::box_wide_text(box);
  EXPECT_EQ(GetDlgItem(box, IDNO), nullptr);
  const std::vector<std::string> copies = copies_beside(table.dir, "shuoyun.usr");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].size(), std::string("shuoyun.usr.另存-20261212-221530").size());
  EXPECT_EQ(read_bytes(table.dir / copies[0]), disk_now);
  const std::wstring wide_copy = sy::wide_from_gbk(copies[0]);
  const std::u16string copy_name(wide_copy.begin(), wide_copy.end());
  EXPECT_NE(told.find(copy_name), std::u16string::npos) << sy_test::box_text(box);
  sy_test::press_box_button(box, IDOK);
  ASSERT_TRUE(editor.wait_for_exit());
  EXPECT_EQ(editor.exit_code(), 0u);
  EXPECT_EQ(read_bytes(path), "aa 工\r\nbu 了\r\ncu 在\r\ndd 的\r\nff 有\r\n");
  EXPECT_EQ(input_method.reload_codes(), std::vector<int>{113});
}

// A character that GBK cannot hold is never replaced silently: the save
// stops, says which character on which line, and nothing is written.
TEST(editor_e2e, save_refuses_a_typed_character_that_gbk_cannot_hold) {
  temp_directory dir;
  const std::string path = dir / "quick.mb";
  write_bytes(path, "line one\r\nline two\r\n");
  const uint64_t time_before = sy_test::write_time_of(path);
  editor_process editor(in_quotes(path));
  ASSERT_TRUE(editor.wait_until_ready());
  const LRESULT line_two = SendMessageW(editor.text_area(), EM_LINEINDEX, 1, 0);
  SendMessageW(editor.text_area(), EM_SETSEL, line_two, line_two);
  editor.type_text(u"\uAC00");  // a Hangul syllable

  editor.choose(SAVE_AND_EXIT_COMMAND);
  HWND box = editor.wait_for_box("信息");
  ASSERT_NE(box, nullptr);
  wchar_t text[512] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 512);
  const std::u16string message(reinterpret_cast<const char16_t*>(text));
  EXPECT_NE(message.find(u"第 2 行"), std::u16string::npos) << sy_test::box_text(box);
  EXPECT_NE(message.find(u"\uAC00"), std::u16string::npos);
  EXPECT_NE(message.find(u"U+AC00"), std::u16string::npos);
  sy_test::press_box_button(box, IDOK);
  EXPECT_FALSE(editor.wait_for_exit(1500));
  EXPECT_EQ(read_bytes(path), "line one\r\nline two\r\n");
  EXPECT_EQ(sy_test::write_time_of(path), time_before);
  // The character is marked, and the mark shows: the text has the focus.
  EXPECT_EQ(editor.selection(), (std::pair<DWORD, DWORD>(DWORD(line_two), DWORD(line_two + 1))));
  EXPECT_EQ(editor.focus(), editor.text_area());
}

// A stray lead byte is kept as a stand-in; a letter typed right after it
// would complete it, and the saved file would read back as one hanzi in
// place of both. The save stops, says where, and marks the two; with a space
// between them the save goes through, byte for byte.
TEST(editor_e2e, save_refuses_a_stray_byte_that_the_next_character_would_complete) {
  temp_directory dir;
  const std::string path = dir / "shuoyun.usr";
  write_bytes(path, "aa \xB9\xA4\r\nabc \xB9\r\n");
  const uint64_t time_before = sy_test::write_time_of(path);
  sy_test::standin_process input_method(dir / "received.log");
  editor_process editor(in_quotes(path));
  ASSERT_TRUE(editor.wait_until_ready());
  const DWORD after_byte = DWORD(SendMessageW(editor.text_area(), EM_LINEINDEX, 1, 0)) + 5;  // "abc " and the byte
  SendMessageW(editor.text_area(), EM_SETSEL, after_byte, after_byte);
  editor.type_text(u"x");

  editor.choose(SAVE_AND_EXIT_COMMAND);
  HWND box = editor.wait_for_box("信息");
  ASSERT_NE(box, nullptr);
  const std::u16string message = sy_test::box_wide_text(box);
  const std::wstring hanzi = sy::wide_from_gbk("\xB9x");
  ASSERT_EQ(hanzi.size(), 1u);
  EXPECT_NE(message.find(u"第 2 行"), std::u16string::npos) << sy_test::box_text(box);
  EXPECT_NE(message.find(u"字节 B9"), std::u16string::npos);
  EXPECT_NE(message.find(u"“x”"), std::u16string::npos);
  EXPECT_NE(message.find(u"“" + std::u16string(1, char16_t(hanzi[0])) + u"”"), std::u16string::npos);
  sy_test::press_box_button(box, IDOK);
  EXPECT_FALSE(editor.wait_for_exit(1500));
  EXPECT_EQ(read_bytes(path), "aa \xB9\xA4\r\nabc \xB9\r\n");
  EXPECT_EQ(sy_test::write_time_of(path), time_before);
  EXPECT_EQ(editor.selection(), (std::pair<DWORD, DWORD>(after_byte - 1, after_byte + 1)));
  EXPECT_EQ(editor.focus(), editor.text_area());
  EXPECT_EQ(input_method.reload_codes(), std::vector<int>{});

  SendMessageW(editor.text_area(), EM_SETSEL, after_byte, after_byte);
  editor.type_text(u" ");
  editor.choose(SAVE_AND_EXIT_COMMAND);
  ASSERT_TRUE(editor.wait_for_exit());
  EXPECT_EQ(editor.exit_code(), 0u);
  EXPECT_EQ(read_bytes(path), "aa \xB9\xA4\r\nabc \xB9 x\r\n");
  EXPECT_EQ(input_method.reload_codes(), std::vector<int>{113});
}

TEST(editor_e2e, without_a_file_argument_the_text_is_empty_and_save_keeps_editing) {
  temp_directory dir;
  editor_process editor("", dir.path());
  ASSERT_TRUE(editor.wait_until_ready());
  EXPECT_EQ(editor.text(), u"");
  editor.type_text(u"abc");
  editor.choose(SAVE_AND_EXIT_COMMAND);
  HWND box = editor.wait_for_box("信息");
  ASSERT_NE(box, nullptr);
  sy_test::press_box_button(box, IDOK);
  EXPECT_FALSE(editor.wait_for_exit(1500));
  EXPECT_EQ(editor.text(), u"abc");
}

// The editor has no close command: Alt+F4 from the keyboard and SC_CLOSE from
// another program leave it open with its edits; a close request from another
// program ends it at once, without saving and without asking.
TEST(editor_e2e, only_a_close_request_from_outside_closes_it) {
  temp_directory dir;
  const std::string path = dir / "shuoyun.usr";
  write_bytes(path, "aa 工\r\n");
  editor_process editor(in_quotes(path));
  ASSERT_TRUE(editor.wait_until_ready());
  editor.type_text(u"typed ");

  ASSERT_TRUE(sy_test::type_alt_f4_and_wait_until_taken(editor.main_window())) << "Alt+F4 did not reach the editor";
  EXPECT_FALSE(editor.wait_for_exit(1000)) << "Alt+F4 closed it";
  PostMessageA(editor.main_window(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(editor.wait_for_exit(1000)) << "SC_CLOSE closed it";
  EXPECT_EQ(editor.text(), u"typed aa 工\r\n");

  PostMessageA(editor.main_window(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(editor.wait_for_exit(5000));
  EXPECT_EQ(editor.exit_code(), 0u);
  EXPECT_EQ(read_bytes(path), "aa 工\r\n");
}

}  // namespace
