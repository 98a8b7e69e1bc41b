// The settings program run as a user runs it: its own process, started with
// the input method's command line, its buttons pressed; then the file's bytes,
// the reload messages that reached the input method's windows and the way the
// process ended are checked.
#include "common/win/gbk_text.h"
#include "tests/wine/settings_e2e/dialog_process.h"
#include "tests/wine/settings_load_save/product_install.h"
#include "tests/wine/standin/standin_process.h"
#include "tests/wine/support/files.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace sy_test {
namespace {

constexpr UINT RELOAD_MESSAGE = WM_USER + 100;
constexpr WPARAM RELOAD_SETTINGS = 105;

// What the program writes into an installation that has no settings file yet:
// every key with its default, sections and keys in the order the input method's
// own installer uses.
const char DEFAULT_FILE[] =
    "[状态栏]\r\n"
    "皮肤名称=w_fox.ini\r\n"
    "隐藏状态栏的按键=13\r\n"
    "状态栏自动定位=1\r\n"
    "隐藏状态栏=1\r\n"
    "[系统设置]\r\n"
    "全码时才显示词组=0\r\n"
    "外码提示个数=5\r\n"
    "候选项数=3\r\n"
    "汉字候选窗字号=12\r\n"
    "扬声器报警音调=603\r\n"
    "ctrl键切换功能=2\r\n"
    "RShift切换中英文=1\r\n"
    "汉字候选框式样=1\r\n"
    "候选窗光标跟随=0\r\n"
    "逗、句号功能=0\r\n"
    "启用外码提示功能=1\r\n"
    "检索的字符集=0\r\n"
    "强制扬声器报警=0\r\n"
    "启用快捷命令功能=0\r\n"
    "拼音时检索词组=0\r\n"
    "启用/输出顿号功能=1\r\n"
    "启用出错报警功能=1\r\n"
    "启用快捷英文功能=1\r\n"
    "五笔拼音同时检索=1\r\n"
    "在线删词快捷键包含Ctrl=1\r\n"
    "启用分号选词功能=1\r\n"
    "LShift选择第二重码=1\r\n"
    "候选窗背景色=255,255,234\r\n"
    "候选窗边框色=205,219,239\r\n"
    "候选汉字颜色=00,00,00\r\n"
    "候选字提示码颜色=47,03,222\r\n"
    "自动词组前景色=255,00,128\r\n"
    "自动词组背景色=255,255,234\r\n"
    "[高级设置]\r\n"
    "自动词组最大词长=5\r\n"
    "Enter功能=1\r\n"
    "启用快捷输入功能=1\r\n"
    "自动调频=0\r\n"
    "启用自动造词功能=1\r\n"
    "启用临时拼音=0\r\n"
    "禁用Z键重复录入功能=0\r\n"
    "自动造词时包括词组=1\r\n"
    "是否允许删除单字=0\r\n"
    "候选窗操作提示=0\r\n"
    "首字母大写自动英文=1\r\n"
    "汉字候选使用背景图=1\r\n"
    "启用网络浏览模式=1\r\n"
    "自动词组即选即存=1\r\n"
    "全码为空时自动清空=1\r\n"
    "用户以单字录入词组时提示=1\r\n"
    "禁用Ctrl功能组合键=0\r\n"
    "使用全半角切换快捷键=1\r\n";

// A file as users keep it: a comment, a section of the input method's own, a
// key this program does not know, values in odd forms.
const char USER_FILE[] =
    "; 朔云中文 settings\r\n"
    "[状态栏]\r\n"
    "皮肤名称=l_blue.ini\r\n"
    "隐藏状态栏的按键=9\r\n"
    "[词库]\r\n"
    "主码表=shuoyun.mb\r\n"
    "[系统设置]\r\n"
    "外码提示个数=7\r\n"
    "候选项数=4\r\n"
    "汉字候选框式样=2\r\n"
    "全码时才显示词组=0\r\n"
    "未知键=保留\r\n"
    "候选汉字颜色=0,0,0\r\n";

std::string hwnd_text(HWND window) {
  return std::to_string(static_cast<long long>(reinterpret_cast<INT_PTR>(window)));
}

// The value of `key=` in the file's text, "<absent>" when no line has it.
std::string value_in(const std::string& file, const std::string& key) {
  const std::string needle = "\n" + key + "=";
  const std::size_t at = ("\n" + file).find(needle);
  if (at == std::string::npos) return "<absent>";
  const std::size_t start = at + needle.size() - 1;
  return file.substr(start, file.find("\r\n", start) - start);
}

class settings_program : public testing::Test {
protected:
  product_install install;
  // The running input method, found by its window class, in a process of its own.
  standin_process input_method{install.path_of("input_method.log"), install.settings_path()};
  caller_window caller;

  void SetUp() override { ASSERT_TRUE(input_method.ready()); }

  int reloads_to_caller() const {
    int count = 0;
    for (const received_message& m : caller.received())
      count += m.message == RELOAD_MESSAGE && m.wparam == RELOAD_SETTINGS && m.lparam == 0;
    return count;
  }
  std::size_t messages_received() const {
    return caller.received().size() + input_method.received().size();
  }

  // Presses a button and expects the program to end by itself with code 0.
  void press_and_expect_exit(dialog_process& dialog, const std::string& button) {
    dialog.press(button);
    ASSERT_TRUE(dialog.wait_for_exit()) << "still running after " << button;
    EXPECT_EQ(dialog.exit_code(), 0u);
  }
};

TEST_F(settings_program, ok_without_a_settings_file_writes_every_default_and_notifies_once) {
  install.add_skins({"l_blue.ini", "w_fox.ini"});
  install.register_directory();
  dialog_process dialog("");
  ASSERT_NE(dialog.wait_for_window(), nullptr);

  press_and_expect_exit(dialog, "确认");
  EXPECT_EQ(install.read_file("shuoyun.ini"), DEFAULT_FILE);
  const std::vector<standin_message> received = input_method.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].message, RELOAD_MESSAGE);
  EXPECT_EQ(received[0].wparam, RELOAD_SETTINGS);
  EXPECT_EQ(received[0].lparam, 0);
  // The input method reads the file while it handles the message: it must be complete by then.
  EXPECT_EQ(received[0].file_state, std::to_string(sizeof DEFAULT_FILE - 1));
  EXPECT_TRUE(caller.received().empty());
}

TEST_F(settings_program, cancel_after_changes_leaves_the_file_and_sends_nothing) {
  install.write_file("shuoyun.ini", USER_FILE);
  install.register_directory();
  dialog_process dialog("x " + hwnd_text(caller.handle()));
  ASSERT_NE(dialog.wait_for_window(), nullptr);

  HWND alarm = dialog.find_control("Button", "重码或出错时报警");
  ASSERT_NE(alarm, nullptr);
  SendMessageA(alarm, BM_CLICK, 0, 0);
  press_and_expect_exit(dialog, "放弃");
  EXPECT_EQ(install.read_file("shuoyun.ini"), USER_FILE);
  EXPECT_EQ(messages_received(), 0u);
}

TEST_F(settings_program, ok_keeps_foreign_lines_and_notifies_the_window_named_on_the_command_line) {
  install.write_file("shuoyun.ini", USER_FILE);
  install.add_skins({"l_blue.ini"});
  install.register_directory("系统目录98");
  dialog_process dialog("98 " + hwnd_text(caller.handle()));
  HWND window = dialog.wait_for_window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window_text(window), "朔云中文系统设置98");
  // A program of the Chinese system that reads the caption sees the same GBK bytes as ever.
  if (GetACP() == 936) {
    EXPECT_EQ(ansi_window_text(window), "朔云中文系统设置98");
  }

  press_and_expect_exit(dialog, "确认");
  const std::string file = install.read_file("shuoyun.ini");
  EXPECT_EQ(file.rfind("; 朔云中文 settings\r\n[状态栏]\r\n皮肤名称=l_blue.ini\r\n隐藏状态栏的按键=09\r\n", 0), 0u)
      << file;
  EXPECT_NE(file.find("\r\n[词库]\r\n主码表=shuoyun.mb\r\n[系统设置]\r\n"), std::string::npos) << file;
  EXPECT_EQ(value_in(file, "未知键"), "保留");
  EXPECT_EQ(value_in(file, "候选汉字颜色"), "00,00,00");
  EXPECT_EQ(value_in(file, "汉字候选框式样"), "2");
  EXPECT_EQ(value_in(file, "外码提示个数"), "7");
  EXPECT_EQ(reloads_to_caller(), 1);
  EXPECT_EQ(messages_received(), 1u) << "the input method's class must not be looked up as well";
}

// The user's file saved as "Unicode" (UTF-16LE with its mark): the platform's
// profile reader, and so the input method, reads it as Unicode. The program
// must read its settings from it and write them back into it in UTF-16,
// leaving every other line byte for byte, characters that GBK cannot hold
// included, and never appending GBK text.
std::string utf16le(const std::wstring& text) {
  std::string bytes = "\xFF\xFE";
  for (wchar_t ch : text) {
    bytes += char(ch & 0xFF);
    bytes += char((ch >> 8) & 0xFF);
  }
  return bytes;
}

TEST_F(settings_program, ok_reads_and_writes_a_utf16_settings_file_in_utf16) {
  const std::wstring foreign = L"; \U0001F600 \u0151 \u00FE\u00FF\r\n";  // no GBK for any of these
  const std::string before = utf16le(foreign + sy::wide_from_gbk(USER_FILE));
  install.write_file("shuoyun.ini", before);
  install.add_skins({"l_blue.ini"});
  install.register_directory();
  dialog_process dialog("");
  ASSERT_NE(dialog.wait_for_window(), nullptr);
  press_and_expect_exit(dialog, "确认");

  const std::string after = install.read_file("shuoyun.ini");
  ASSERT_EQ(after.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(after.size() % 2, 0u);
  // The lines before the first changed value, and the input method's own
  // section, are the same bytes.
  const std::string untouched_head = utf16le(foreign + L"; " + sy::wide_from_gbk("朔云中文 settings\r\n[状态栏]\r\n皮肤名称=l_blue.ini\r\n隐藏状态栏的按键="));
  EXPECT_EQ(after.rfind(untouched_head, 0), 0u);
  EXPECT_NE(after.find(utf16le(sy::wide_from_gbk("\r\n[词库]\r\n主码表=shuoyun.mb\r\n[系统设置]\r\n")).substr(2)), std::string::npos);
  // The platform reads the settings it had, as the program read them, and
  // every key in its one section: nothing was added in another encoding.
  const std::string path = install.settings_path();
  const auto platform = [&](const char* section, const char* key) {
    // The wide reader, so that the test reads the same on every code page.
    wchar_t buffer[260] = {};
    GetPrivateProfileStringW(sy::wide_from_gbk(section).c_str(), sy::wide_from_gbk(key).c_str(), L"<absent>", buffer, 260,
                             sy::wide_from_gbk(path).c_str());
    return sy::gbk_from_wide(buffer);
  };
  EXPECT_EQ(platform("状态栏", "皮肤名称"), "l_blue.ini");
  EXPECT_EQ(platform("状态栏", "隐藏状态栏的按键"), "09");
  EXPECT_EQ(platform("系统设置", "外码提示个数"), "7");
  EXPECT_EQ(platform("系统设置", "汉字候选框式样"), "2");
  EXPECT_EQ(platform("系统设置", "候选汉字颜色"), "00,00,00");
  EXPECT_EQ(platform("系统设置", "未知键"), "保留");
  EXPECT_EQ(platform("高级设置", "使用全半角切换快捷键"), "1");
  EXPECT_EQ(platform("词库", "主码表"), "shuoyun.mb");
  // Not one GBK byte: the whole file reads as UTF-16 text that holds every
  // section once.
  std::wstring text;
  for (size_t i = 2; i + 1 < after.size(); i += 2)
    text += wchar_t(static_cast<unsigned char>(after[i]) | static_cast<unsigned char>(after[i + 1]) << 8);
  EXPECT_EQ(utf16le(text), after);
  for (const char* section : {"[状态栏]", "[系统设置]", "[高级设置]"}) {
    const std::wstring header = sy::wide_from_gbk(section);
    EXPECT_NE(text.find(header), std::wstring::npos) << section;
    EXPECT_EQ(text.find(header), text.rfind(header)) << section;
  }
  EXPECT_EQ(text.find(L'\uFFFD'), std::wstring::npos);
  EXPECT_EQ(input_method.received().size(), 1u);
}

TEST_F(settings_program, leaving_the_multi_line_style_resets_the_counts_it_had_raised) {
  install.write_file("shuoyun.ini", USER_FILE);
  install.register_directory();
  dialog_process dialog("");
  ASSERT_NE(dialog.wait_for_window(), nullptr);

  HWND style = dialog.find_list("式样");
  ASSERT_NE(style, nullptr);
  SendMessageA(style, CB_SETCURSEL, 1, 0);
  SendMessageA(GetParent(style), WM_COMMAND,
               MAKEWPARAM(GetDlgCtrlID(style), CBN_SELCHANGE), reinterpret_cast<LPARAM>(style));
  press_and_expect_exit(dialog, "确认");

  const std::string file = install.read_file("shuoyun.ini");
  EXPECT_EQ(value_in(file, "汉字候选框式样"), "1");
  EXPECT_EQ(value_in(file, "外码提示个数"), "5");
  EXPECT_EQ(value_in(file, "候选项数"), "3");
  EXPECT_EQ(value_in(file, "全码时才显示词组"), "1");
}

// A save that cannot be written must not pass for a success: the user is told
// which file failed and why, the input method hears nothing, and the dialog
// stays open with the user's choices so that they can retry or give up.
void expect_failed_save_is_reported(dialog_process& dialog, const std::string& settings_path,
                                    const standin_process& input_method, const std::string& before) {
  dialog.press("确认");
  HWND box = dialog.wait_for_message_box();
  ASSERT_NE(box, nullptr) << "no message box owned by the dialog";
  const std::string texts = dialog_process::texts_of(box);
  EXPECT_NE(texts.find(settings_path), std::string::npos) << texts;
  EXPECT_TRUE(dialog.running());
  EXPECT_EQ(read_file(settings_path), before);
  EXPECT_EQ(input_method.received().size(), 0u);

  PostMessageA(box, WM_COMMAND, IDOK, 0);
  // Gone within a cap, however busy the machine; the dialog stays.
  for (DWORD waited = 0; IsWindow(box) && waited < 10000; waited += 20) pump_messages_for(20);
  EXPECT_FALSE(IsWindow(box)) << "the box did not close";
  // A dialog that closed on its own after the box would end within this.
  EXPECT_FALSE(dialog.wait_for_exit(500)) << "the dialog closed after a failed save";
  EXPECT_EQ(input_method.received().size(), 0u);
  dialog.press("放弃");
  ASSERT_TRUE(dialog.wait_for_exit());
  EXPECT_EQ(dialog.exit_code(), 0u);
  EXPECT_EQ(read_file(settings_path), before);
}

TEST_F(settings_program, a_read_only_settings_file_is_reported_and_left_alone) {
  install.write_file("shuoyun.ini", USER_FILE);
  install.set_read_only("shuoyun.ini", true);
  install.register_directory();
  dialog_process dialog("");
  ASSERT_NE(dialog.wait_for_window(), nullptr);
  expect_failed_save_is_reported(dialog, install.settings_path(), input_method, USER_FILE);
}

TEST_F(settings_program, a_vanished_installation_directory_is_reported) {
  const std::string gone = install.directory() + "\\gone";
  install.register_value("系统目录", gone);
  dialog_process dialog("");
  ASSERT_NE(dialog.wait_for_window(), nullptr);
  expect_failed_save_is_reported(dialog, gone + "\\shuoyun.ini", input_method, "<missing>");
}

// Another program (the editor, the input method) saved shuoyun.ini while the
// dialog was open: its change and the user's both end up in the file.
TEST_F(settings_program, a_key_changed_by_another_program_while_open_survives_ok) {
  const char before[] = "[系统设置]\r\n候选项数=3\r\n候选窗光标跟随=0\r\n";
  install.write_file("shuoyun.ini", before);
  install.register_directory();
  dialog_process dialog("");
  ASSERT_NE(dialog.wait_for_window(), nullptr);

  install.write_file("shuoyun.ini", "[系统设置]\r\n候选项数=9\r\n候选窗光标跟随=0\r\n");
  ASSERT_EQ(value_in(install.read_file("shuoyun.ini"), "候选项数"), "9") << "the other program's change is on disk";
  HWND follow = dialog.find_control("Button", "候选窗光标跟随");
  ASSERT_NE(follow, nullptr);
  SendMessageA(follow, BM_CLICK, 0, 0);
  press_and_expect_exit(dialog, "确认");

  const std::string file = install.read_file("shuoyun.ini");
  EXPECT_EQ(value_in(file, "候选项数"), "9");
  EXPECT_EQ(value_in(file, "候选窗光标跟随"), "1");
  EXPECT_EQ(value_in(file, "使用全半角切换快捷键"), "<absent>") << "a key the user left alone was written: " << file;
  EXPECT_EQ(input_method.reload_codes(), std::vector<int>{105});
}

// The visible settings dialogs on the desktop.
std::vector<HWND> open_dialogs() {
  std::vector<HWND> dialogs;
  EnumWindows(
      [](HWND window, LPARAM list) CALLBACK -> BOOL {
        if (IsWindowVisible(window) && window_text(window).rfind("朔云中文系统设置", 0) == 0)
          reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&dialogs));
  return dialogs;
}

// A second start for the dialog that is open already ends at once with 0,
// sends nothing and brings the open one to the front, which still saves.
TEST_F(settings_program, a_second_start_brings_the_open_dialog_to_the_front_and_ends) {
  install.write_file("shuoyun.ini", USER_FILE);
  install.register_directory();
  dialog_process first("");
  HWND window = first.wait_for_window();
  ASSERT_NE(window, nullptr);
  // Another window is in front when the second start comes.
  HWND front = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "front", WS_POPUP | WS_VISIBLE, 0, 0, 80, 40, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(front, nullptr);
  // The display's focus events may take the front away once more at first.
  for (int tries = 0; tries < 40 && GetForegroundWindow() != front; ++tries) {
    SetForegroundWindow(front);
    pump_messages_for(50);
  }
  ASSERT_EQ(GetForegroundWindow(), front);
  SetWindowPos(front, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  dialog_process second("");
  ASSERT_TRUE(second.wait_for_exit());
  EXPECT_EQ(second.exit_code(), 0u);
  pump_messages_for(200);
  EXPECT_EQ(GetForegroundWindow(), window);
  EXPECT_EQ(open_dialogs(), std::vector<HWND>{window});
  EXPECT_EQ(messages_received(), 0u);
  DestroyWindow(front);

  HWND follow = first.find_control("Button", "候选窗光标跟随");
  ASSERT_NE(follow, nullptr);
  SendMessageA(follow, BM_CLICK, 0, 0);
  press_and_expect_exit(first, "确认");
  EXPECT_EQ(value_in(install.read_file("shuoyun.ini"), "候选窗光标跟随"), "1");
  EXPECT_EQ(input_method.reload_codes(), std::vector<int>{105});
}

// The dialog's start can stop at a box before its window shows: the notice
// of a copy that a killed save kept. A second start meanwhile finds the
// starting dialog (marked before that box) and brings the box to the front.
TEST_F(settings_program, a_second_start_during_the_first_ones_start_up_box_brings_the_box_to_the_front) {
  install.register_directory();
  const std::string path = install.settings_path();
  const std::string old_content = std::string(USER_FILE) + std::string(20000, ';') + "\r\n";
  const std::string their_line = "\r\n[输入法自己的节]\r\n新词=1\r\n";
  // A save that failed halfway through rewriting the file in place and
  // could not put the old content back, then another program that writes
  // what it found and a line of its own: the next start keeps that write
  // and names the copy of the old content.
  sy_test::leave_torn_save(path, old_content, "[状态栏]\r\n皮肤名称=new.ini\r\n");
  const std::string torn = install.read_file("shuoyun.ini");
  install.write_file("shuoyun.ini", torn + their_line);

  dialog_process first("");
  HWND box = nullptr;
  for (int i = 0; i < 400 && !box; ++i, pump_messages_for(50)) {
    box = find_top_level([&](HWND w) { return process_of(w) == first.id() && class_of(w) == "#32770" && IsWindowVisible(w); });
  }
  ASSERT_NE(box, nullptr) << "the first start showed no box";
  ASSERT_NE(dialog_process::texts_of(box).find(".存盘前-"), std::string::npos) << dialog_process::texts_of(box);

  window_in_front other;
  ASSERT_TRUE(other.in_front());
  dialog_process second("");
  ASSERT_TRUE(second.wait_for_exit());
  EXPECT_EQ(second.exit_code(), 0u);
  pump_messages_for(200);
  EXPECT_EQ(GetForegroundWindow(), box);

  const std::string copy = [&] {
    const std::string text = dialog_process::texts_of(box);
    const size_t at = text.find(".存盘前-");
    const size_t start = text.rfind('\n', at) + 1;  // npos + 1 == 0
    return text.substr(start, text.find_first_of("\r\n", at) - start);
  }();
  PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  ASSERT_NE(first.wait_for_window(), nullptr);
  EXPECT_EQ(open_dialogs().size(), 1u);
  press_and_expect_exit(first, "放弃");
  EXPECT_TRUE(install.read_file("shuoyun.ini") == torn + their_line) << "the other program's write was lost";
  DeleteFileA(copy.c_str());
}

// Started together, before either shows its window: one dialog stays.
TEST_F(settings_program, two_starts_at_once_leave_one_dialog) {
  install.register_directory();
  dialog_process a(""), b("");
  const DWORD end = GetTickCount() + 20000;
  while (a.running() && b.running() && static_cast<LONG>(end - GetTickCount()) > 0) pump_messages_for(50);
  ASSERT_NE(a.running(), b.running()) << "both ended, or both still run";
  dialog_process& ended = a.running() ? b : a;
  dialog_process& open = a.running() ? a : b;
  EXPECT_TRUE(ended.wait_for_exit());
  EXPECT_EQ(ended.exit_code(), 0u);
  HWND window = open.wait_for_window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(open_dialogs(), std::vector<HWND>{window});
  press_and_expect_exit(open, "确认");
  EXPECT_EQ(input_method.reload_codes(), std::vector<int>{105});
}

// The installation is one whatever the spelling of its directory; each
// variant has a dialog of its own.
TEST_F(settings_program, which_second_starts_open_a_dialog_of_their_own) {
  std::string other_spelling = install.directory() + "\\";
  for (char& c : other_spelling) c = char(std::toupper(static_cast<unsigned char>(c)));  // ASCII letters only
  ASSERT_NE(other_spelling, install.directory() + "\\");
  struct row {
    const char* name;
    const char* value_name;  // the registry value the second start reads
    std::string directory;
    const char* arguments;
    bool own_dialog;
  } rows[] = {
      {"same directory, other spelling", "系统目录", other_spelling, "", false},
      {"the 98 variant of the same directory", "系统目录98", install.directory(), "98", true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    install.register_directory();
    dialog_process first("");
    ASSERT_NE(first.wait_for_window(), nullptr);
    install.register_value(r.value_name, r.directory);
    dialog_process second(r.arguments);
    if (r.own_dialog) {
      EXPECT_NE(second.wait_for_window(), nullptr);
      EXPECT_EQ(open_dialogs().size(), 2u);
      press_and_expect_exit(second, "放弃");
    } else {
      ASSERT_TRUE(second.wait_for_exit());
      EXPECT_EQ(second.exit_code(), 0u);
      EXPECT_EQ(open_dialogs().size(), 1u);
    }
    press_and_expect_exit(first, "放弃");
  }
}

// Skins are offered by the names the input method can find in its GBK file:
// a Chinese name is listed and stored as its GBK bytes on every code page; a
// name that GBK cannot hold could never be stored, so it is not offered.
TEST_F(settings_program, skins_are_offered_by_names_the_settings_file_can_hold) {
  install.write_file("shuoyun.ini", "[状态栏]\r\n皮肤名称=蓝色.INI\r\n");
  install.add_skins({"蓝色.ini"});
  const std::wstring outside_gbk = L"\uAC00";  // a Hangul syllable
  bool exact = true;
  sy::gbk_from_wide(outside_gbk, &exact);
  ASSERT_FALSE(exact);
  const HANDLE skin = CreateFileW((sy::wide_from_gbk(install.path_of("skin")) + L"\\" + outside_gbk + L".ini").c_str(),
                                  GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(skin, INVALID_HANDLE_VALUE);
  CloseHandle(skin);
  install.register_directory();
  dialog_process dialog("");
  ASSERT_NE(dialog.wait_for_window(), nullptr);

  HWND skins = dialog.find_list("状态栏皮肤");
  ASSERT_NE(skins, nullptr);
  ASSERT_EQ(SendMessageW(skins, CB_GETCOUNT, 0, 0), 1);
  wchar_t item[64] = {};
  SendMessageW(skins, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
  EXPECT_EQ(sy::gbk_from_wide(item), "蓝色.ini");
  EXPECT_EQ(SendMessageW(skins, CB_GETCURSEL, 0, 0), 0) << "the stored name selects its skin, whatever its letter case";

  press_and_expect_exit(dialog, "确认");
  EXPECT_EQ(value_in(install.read_file("shuoyun.ini"), "皮肤名称"), "蓝色.ini");
}

TEST_F(settings_program, closes_by_itself_and_writes_nothing_without_its_registry_entry) {
  struct registry_case {
    const char* name;
    bool key;
    const char* arguments;
  } cases[] = {
      {"no key", false, ""},
      {"value of the other variant only", true, "98"},
  };
  for (const registry_case& c : cases) {
    SCOPED_TRACE(c.name);
    product_install::remove_registry_key();
    if (c.key) install.register_directory("系统目录");
    dialog_process dialog(c.arguments);
    ASSERT_TRUE(dialog.wait_for_exit());
    EXPECT_EQ(dialog.exit_code(), 0u);
    EXPECT_FALSE(install.file_exists("shuoyun.ini"));
    EXPECT_EQ(messages_received(), 0u);
  }
}

// An input method that has stopped answering must not freeze the dialog: the
// settings are saved, the user is told in one sentence why the input method
// goes on with the old ones, and the dialog ends as usual.
TEST(settings_program_with_a_hung_input_method, saves_tells_the_user_and_ends) {
  product_install install;
  install.add_skins({"l_blue.ini", "w_fox.ini"});
  install.register_directory();
  standin_process input_method(install.path_of("input_method.log"), {}, standin_mode::hangs);
  ASSERT_TRUE(input_method.ready());
  dialog_process dialog("");
  ASSERT_NE(dialog.wait_for_window(), nullptr);

  dialog.press("确认");
  // The bound is a few seconds; four times that is still no freeze.
  HWND box = dialog.wait_for_message_box(4 * 5000);
  ASSERT_NE(box, nullptr) << "the dialog still waits for the input method";
  EXPECT_EQ(install.read_file("shuoyun.ini"), DEFAULT_FILE);
  EXPECT_EQ(input_method.reload_codes(), std::vector<int>{105});
  const std::string texts = dialog_process::texts_of(box);
  EXPECT_NE(texts.find("输入法没有响应"), std::string::npos) << texts;
  EXPECT_NE(texts.find("下次启动"), std::string::npos) << texts;

  PostMessageA(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(dialog.wait_for_exit());
  EXPECT_EQ(dialog.exit_code(), 0u);
}

}  // namespace
}  // namespace sy_test
