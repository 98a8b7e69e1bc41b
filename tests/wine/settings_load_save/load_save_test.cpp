// Loading shuoyun.ini into the dialog and saving it back: what each stored
// text shows as, and what the dialog writes for it when the user confirms.
#include "common/win/gbk_text.h"
#include "tests/wine/settings_load_save/open_dialog.h"
#include "tests/wine/standin/standin_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace sy_test {
namespace {

// The written value of a key as the platform's profile reader, and so the
// input method, reads it; "<absent>" when the file lacks it.
std::string written(const std::string& path, const char* section, const char* key) {
  const std::wstring file = sy::wide_from_gbk(path);
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, file.c_str());  // no cached copy of an earlier content
  wchar_t value[260] = {};
  GetPrivateProfileStringW(sy::wide_from_gbk(section).c_str(), sy::wide_from_gbk(key).c_str(), L"<absent>", value, 260,
                           file.c_str());
  return sy::gbk_from_wide(value);
}

std::string system_section(const std::string& lines) { return "[系统设置]\r\n" + lines; }

using dialog_loading = open_dialog;

// Stored text -> value written back, through the real controls.
TEST_F(dialog_loading, each_stored_value_comes_back_in_its_written_form) {
  struct row {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    const char* expected;
  } rows[] = {
      {"absent hide-status switch defaults to on", "[状态栏]\r\n", "状态栏", "隐藏状态栏", "1"},
      {"absent LShift switch means on", "", "系统设置", "LShift选择第二重码", "1"},
      {"LShift 2 is off", system_section("LShift选择第二重码=2\r\n"), "系统设置", "LShift选择第二重码", "2"},
      {"LShift below 0 is on", system_section("LShift选择第二重码=-3\r\n"), "系统设置", "LShift选择第二重码", "1"},
      {"switch 2 is off", system_section("候选窗光标跟随=2\r\n"), "系统设置", "候选窗光标跟随", "0"},
      {"switch reads its leading number", system_section("候选窗光标跟随=1abc\r\n"), "系统设置", "候选窗光标跟随", "1"},
      {"switch 05 is 5, off", system_section("启用外码提示功能=05\r\n"), "系统设置", "启用外码提示功能", "0"},
      {"charset 5 is GBK", system_section("检索的字符集=5\r\n"), "系统设置", "检索的字符集", "1"},
      {"charset 0 is GB2312", system_section("检索的字符集=0\r\n"), "系统设置", "检索的字符集", "0"},
      {"comma role 7 selects", system_section("逗、句号功能=7\r\n"), "系统设置", "逗、句号功能", "2"},
      {"comma role 1 pages", system_section("逗、句号功能=1\r\n"), "系统设置", "逗、句号功能", "1"},
      {"comma role -1 selects", system_section("逗、句号功能=-1\r\n"), "系统设置", "逗、句号功能", "2"},
      {"style 9 is no style", system_section("汉字候选框式样=9\r\n"), "系统设置", "汉字候选框式样", "1"},
      {"style 0 stays", system_section("汉字候选框式样=0\r\n"), "系统设置", "汉字候选框式样", "0"},
      {"ctrl -1 is no item", system_section("ctrl键切换功能=-1\r\n"), "系统设置", "ctrl键切换功能", "2"},
      {"ctrl 0 stays", system_section("ctrl键切换功能=0\r\n"), "系统设置", "ctrl键切换功能", "0"},
      {"shift 3 is no item", system_section("RShift切换中英文=3\r\n"), "系统设置", "RShift切换中英文", "1"},
      {"enter 2 is no item", "[高级设置]\r\nEnter功能=2\r\n", "高级设置", "Enter功能", "1"},
      {"enter 0 stays", "[高级设置]\r\nEnter功能=0\r\n", "高级设置", "Enter功能", "0"},
      {"hotkey 9 padded", "[状态栏]\r\n隐藏状态栏的按键=9\r\n", "状态栏", "隐藏状态栏的按键", "09"},
      {"hotkey 144 listed", "[状态栏]\r\n隐藏状态栏的按键=144\r\n", "状态栏", "隐藏状态栏的按键", "144"},
      {"hotkey 0 unlisted gives Enter", "[状态栏]\r\n隐藏状态栏的按键=0\r\n", "状态栏", "隐藏状态栏的按键", "13"},
      {"black padded", system_section("候选汉字颜色=0,0,0\r\n"), "系统设置", "候选汉字颜色", "00,00,00"},
      {"hint colour padded", system_section("候选字提示码颜色=47,3,222\r\n"), "系统设置", "候选字提示码颜色", "47,03,222"},
      {"one comma is red and blue", system_section("自动词组前景色=10,20\r\n"), "系统设置", "自动词组前景色", "10,00,20"},
      {"components wrap at 256", system_section("候选窗边框色=300,0,0\r\n"), "系统设置", "候选窗边框色", "44,00,00"},
      {"no comma keeps the built background", system_section("候选窗背景色=none\r\n"), "系统设置", "候选窗背景色",
       "00,255,255"},
      {"no comma keeps the built border", system_section("候选窗边框色=none\r\n"), "系统设置", "候选窗边框色",
       "255,255,255"},
      {"phrase background repeats the background",
       system_section("候选窗背景色=1,2,3\r\n自动词组背景色=9,9,9\r\n"), "系统设置", "自动词组背景色", "01,02,03"},
      {"count text kept as letters", system_section("外码提示个数=abc\r\n"), "系统设置", "外码提示个数", "abc"},
      {"count text kept empty", system_section("候选项数=\r\n"), "系统设置", "候选项数", ""},
      {"count text of high bytes kept", system_section("汉字候选窗字号=十二\r\n"), "系统设置", "汉字候选窗字号", "十二"},
      {"tone default, not the built text", "", "系统设置", "扬声器报警音调", "603"},
      {"max length kept", "[高级设置]\r\n自动词组最大词长=12\r\n", "高级设置", "自动词组最大词长", "12"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    open(r.file.c_str());
    confirm();
    EXPECT_EQ(written(install.settings_path(), r.section, r.key), r.expected);
    EXPECT_TRUE(close_requested);
    form.reset();
    close_requested = false;
  }
}

TEST_F(dialog_loading, pairs_and_lists_show_their_stored_values) {
  open(system_section("逗、句号功能=1\r\n检索的字符集=3\r\n汉字候选框式样=7\r\n").c_str());
  EXPECT_TRUE(form->comma_period_paging_check.is_checked());
  EXPECT_FALSE(form->comma_period_check.is_checked());
  EXPECT_FALSE(form->gb2312_radio.is_checked());
  EXPECT_TRUE(form->gbk_radio.is_checked());
  EXPECT_EQ(form->style_combo.selected_index(), -1) << "not the item selected when the list was built";
  EXPECT_EQ(form->loaded_style_index, -1);
}

TEST_F(dialog_loading, no_file_shows_every_default) {
  open(nullptr);
  EXPECT_EQ(form->speaker_tone_edit.text(), "603");
  EXPECT_EQ(form->search_total_edit.text(), "5");
  EXPECT_EQ(form->hotkey_code, 13);
  EXPECT_TRUE(form->hide_status_at_start_check.is_checked());
  EXPECT_TRUE(form->shift_keys_check.is_checked());
  EXPECT_EQ(form->style_combo.selected_index(), 1);
  EXPECT_EQ(form->loaded_style_index, 1);
  EXPECT_EQ(form->preview_inner_panel.background_colour(), sy::make_colour(255, 255, 234));
  EXPECT_EQ(form->preview_frame_panel.background_colour(), sy::make_colour(205, 219, 239));
  EXPECT_EQ(form->hint_code_colour_label.text_colour(), sy::make_colour(47, 3, 222));
  EXPECT_EQ(form->auto_phrase_colour_label.text_colour(), sy::make_colour(255, 0, 128));
  EXPECT_FALSE(install.file_exists("shuoyun.ini")) << "opening must not create the file";
}

// The names in the skin directory in the order the directory lists them.
std::vector<std::string> listed_skins(const product_install& install) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA entry;
  const HANDLE search = FindFirstFileA(install.path_of("skin\\*.ini").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do names.push_back(entry.cFileName);
  while (FindNextFileA(search, &entry));
  FindClose(search);
  return names;
}

std::vector<std::string> items_of(const sy::drop_down& list) {
  std::vector<std::string> items;
  for (int i = 0; i < list.count(); ++i) items.push_back(list.item_text(i));
  return items;
}

TEST_F(dialog_loading, skin_list_offers_the_skin_files_and_selects_the_stored_one_ignoring_case) {
  struct row {
    const char* name;
    std::vector<std::string> skins;
    const char* file;
    const char* selected;  // also what "确认" writes; "" for none
  } rows[] = {
      {"other case", {"a.ini", "w_fox.ini", "b.ini"}, "[状态栏]\r\n皮肤名称=W_FOX.INI\r\n", "w_fox.ini"},
      {"absent key takes the default", {"l_blue.ini", "w_fox.ini"}, "", "w_fox.ini"},
      {"Chinese name, other case", {"a.ini", "蓝天.ini"}, "[状态栏]\r\n皮肤名称=蓝天.INI\r\n", "蓝天.ini"},
      {"stored name not on disk", {"a.ini"}, "[状态栏]\r\n皮肤名称=gone.ini\r\n", ""},
      {"no skin directory", {}, "[状态栏]\r\n皮肤名称=w_fox.ini\r\n", ""},
      {"only files named *.ini", {"a.ini", "notes.txt"}, "[状态栏]\r\n皮肤名称=notes.txt\r\n", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    product_install fresh;
    if (!r.skins.empty()) fresh.add_skins(r.skins);
    fresh.write_file("shuoyun.ini", r.file);
    fresh.register_directory();
    form = sy::build_settings_window(sy::wide_from_gbk("\"shuoyun.opt\""));
    pump();

    EXPECT_EQ(items_of(form->skin_combo), listed_skins(fresh)) << "unsorted, as the directory lists them";
    const int selected = form->skin_combo.selected_index();
    EXPECT_EQ(selected < 0 ? "" : form->skin_combo.item_text(selected), r.selected);
    click(form->ok_button);
    EXPECT_EQ(written(fresh.settings_path(), "状态栏", "皮肤名称"), r.selected);
    form.reset();
  }
}

TEST_F(dialog_loading, choosing_a_skin_writes_its_name) {
  install.add_skins({"a.ini", "l_blue.ini"});
  open("[状态栏]\r\n皮肤名称=none.ini\r\n");
  const std::vector<std::string> items = items_of(form->skin_combo);
  const int blue = int(std::find(items.begin(), items.end(), "l_blue.ini") - items.begin());
  choose(form->skin_combo, blue);
  confirm();
  EXPECT_EQ(written(install.settings_path(), "状态栏", "皮肤名称"), "l_blue.ini");
}

using dialog_saving = open_dialog;

// Moving to or away from the multi-line style resets the counts that suit it.
TEST_F(dialog_saving, style_change_rule) {
  struct row {
    const char* name;
    const char* stored_style;
    std::vector<int> choices;  // the user's picks in the style list, in order
    const char* search_total;
    const char* candidate_count;
    const char* full_code;
  } rows[] = {
      {"multi-line to rounded", "2", {1}, "5", "3", "1"},
      {"multi-line to square", "2", {0}, "5", "3", "1"},
      {"rounded to multi-line", "1", {2}, "9", "6", "0"},
      {"no style to multi-line", "7", {2}, "9", "6", "0"},
      {"multi-line kept", "2", {}, "7", "4", "0"},
      {"square to rounded", "0", {1}, "7", "4", "0"},
      {"no style kept", "7", {}, "7", "4", "0"},
      {"multi-line, away and back", "2", {0, 2}, "7", "4", "0"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    open(system_section(std::string("外码提示个数=7\r\n候选项数=4\r\n全码时才显示词组=0\r\n汉字候选框式样=") +
                        r.stored_style + "\r\n")
             .c_str());
    for (const int choice : r.choices) choose(form->style_combo, choice);
    const std::string file = confirm();
    const std::string path = install.settings_path();
    EXPECT_EQ(written(path, "系统设置", "外码提示个数"), r.search_total);
    EXPECT_EQ(written(path, "系统设置", "候选项数"), r.candidate_count);
    EXPECT_EQ(written(path, "系统设置", "全码时才显示词组"), r.full_code);
    EXPECT_EQ(file.find("全码时才显示词组"), file.rfind("全码时才显示词组")) << "one line for the key";
    form.reset();
  }
}

TEST_F(dialog_saving, confirming_again_without_changes_keeps_the_file) {
  open(nullptr);
  const std::string first = confirm();
  form.reset();
  open(nullptr);
  EXPECT_EQ(confirm(), first);
}

TEST_F(dialog_saving, disabled_controls_are_saved_with_their_values) {
  open(system_section("启用出错报警功能=0\r\n强制扬声器报警=0\r\n扬声器报警音调=abc\r\n").c_str());
  ASSERT_FALSE(form->speaker_alarm_check.is_enabled());
  ASSERT_FALSE(form->speaker_tone_edit.is_enabled());
  form->speaker_tone_edit.set_text("700");
  confirm();
  EXPECT_EQ(written(install.settings_path(), "系统设置", "强制扬声器报警"), "0");
  EXPECT_EQ(written(install.settings_path(), "系统设置", "扬声器报警音调"), "700");
}

// Values the dialog would write in another form than the file holds them:
// an unlisted hotkey, a switch of 2, a black without padding, no valid style,
// and temporary Pinyin on beside the joint search, which start-up turns off.
const char ODD_FILE[] =
    "[状态栏]\r\n隐藏状态栏的按键=0\r\n"
    "[系统设置]\r\n候选项数=3\r\n候选窗光标跟随=2\r\n候选汉字颜色=0,0,0\r\n汉字候选框式样=7\r\n"
    "[高级设置]\r\n启用临时拼音=1\r\n";

// Another program (the editor, the input method) saved the file while the
// dialog was open: what it changed stays, and only what the user changed is
// written; nothing the user left alone is written in the dialog's own form.
TEST_F(dialog_saving, keys_changed_by_others_while_open_are_kept) {
  struct row {
    const char* name;
    void (*user)(sy::settings_form&);  // what the user does in the dialog
    const char* expected;              // the file afterwards
  } rows[] = {
      {"nothing", [](sy::settings_form&) {},
       "[状态栏]\r\n隐藏状态栏的按键=0\r\n"
       "[系统设置]\r\n候选项数=9\r\n候选窗光标跟随=2\r\n候选汉字颜色=0,0,0\r\n汉字候选框式样=7\r\n"
       "[高级设置]\r\n启用临时拼音=1\r\n[词库]\r\n主码表=b.mb\r\n"},
      {"one switch", [](sy::settings_form& f) { SendMessageA(f.auto_frequency_check.handle(), BM_CLICK, 0, 0); },
       "[状态栏]\r\n隐藏状态栏的按键=0\r\n"
       "[系统设置]\r\n候选项数=9\r\n候选窗光标跟随=2\r\n候选汉字颜色=0,0,0\r\n汉字候选框式样=7\r\n"
       "[高级设置]\r\n启用临时拼音=1\r\n自动调频=1\r\n[词库]\r\n主码表=b.mb\r\n"},
      {"to the multi-line style",
       [](sy::settings_form& f) {
         f.style_combo.select(2);
         SendMessageA(GetParent(f.style_combo.handle()), WM_COMMAND,
                      MAKEWPARAM(GetDlgCtrlID(f.style_combo.handle()), CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(f.style_combo.handle()));
       },
       "[状态栏]\r\n隐藏状态栏的按键=0\r\n"
       "[系统设置]\r\n候选项数=6\r\n候选窗光标跟随=2\r\n候选汉字颜色=0,0,0\r\n汉字候选框式样=2\r\n"
       "全码时才显示词组=0\r\n外码提示个数=9\r\n"
       "[高级设置]\r\n启用临时拼音=1\r\n[词库]\r\n主码表=b.mb\r\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    open(ODD_FILE);
    std::string theirs = ODD_FILE;
    const std::string three = "候选项数=3";
    theirs.replace(theirs.find(three), three.size(), "候选项数=9");
    theirs += "[词库]\r\n主码表=b.mb\r\n";
    install.write_file("shuoyun.ini", theirs);
    r.user(*form);
    pump();
    EXPECT_EQ(confirm(), r.expected);
    EXPECT_TRUE(close_requested);
    form.reset();
    close_requested = false;
  }
}

// Nobody else wrote: every key is written, as the dialog shows it.
TEST_F(dialog_saving, an_unchanged_file_gets_every_key) {
  open(ODD_FILE);
  confirm();
  const std::string path = install.settings_path();
  EXPECT_EQ(written(path, "状态栏", "隐藏状态栏的按键"), "13");
  EXPECT_EQ(written(path, "系统设置", "候选窗光标跟随"), "0");
  EXPECT_EQ(written(path, "高级设置", "启用临时拼音"), "0");
  EXPECT_EQ(written(path, "高级设置", "使用全半角切换快捷键"), "1");
}

TEST_F(dialog_saving, the_input_method_hears_once_after_the_file_is_complete) {
  standin_process input_method(install.path_of("input_method.log"), install.settings_path());
  ASSERT_TRUE(input_method.ready());
  open(nullptr);
  const std::string file = confirm();
  const std::vector<standin_message> received = input_method.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].wparam, 105u);
  EXPECT_EQ(received[0].file_state, std::to_string(file.size()));
  EXPECT_TRUE(close_requested);
}

// The message box that a failed save shows, read and closed as the user would.
struct message_box_watch {
  HWND owner = nullptr;
  bool any_owner = false;  // boxes shown while the dialog is being built
  std::string texts;
  std::string caption;
  int seen = 0;
};
message_box_watch g_watch;

void CALLBACK close_message_box(HWND, UINT, UINT_PTR, DWORD) {
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM) CALLBACK -> BOOL {
        char name[16] = {};
        GetClassNameA(window, name, sizeof name);
        if (std::string(name) != "#32770" || (!g_watch.any_owner && GetWindow(window, GW_OWNER) != g_watch.owner))
          return TRUE;
        ++g_watch.seen;
        char text[1024] = {};
        GetWindowTextA(window, text, sizeof text);
        g_watch.caption = text;
        EnumChildWindows(
            window,
            [](HWND child, LPARAM) CALLBACK -> BOOL {
              char part[1024] = {};
              GetWindowTextA(child, part, sizeof part);
              g_watch.texts += std::string(part) + "\n";
              return TRUE;
            },
            0);
        PostMessageA(window, WM_COMMAND, IDOK, 0);
        return FALSE;
      },
      0);
}

// A failed save is reported and loses nothing: "确认" shows why, the file
// stays as it was, the input method hears nothing, and the dialog stays open
// with the user's choices.
class failed_save : public open_dialog {
protected:
  // Presses "确认" and reads and closes the message box it brings.
  void press_ok_and_close_the_box() {
    g_watch = message_box_watch{};
    g_watch.owner = form->settings_window.handle();
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, close_message_box);
    click(form->ok_button);
    KillTimer(nullptr, timer);
  }

  void expect_refused(unsigned long expected_error, const std::string& before) {
    standin_process input_method(install.path_of("..\\input_method.log"));
    ASSERT_TRUE(input_method.ready());
    press_ok_and_close_the_box();
    EXPECT_EQ(g_watch.seen, 1);
    EXPECT_NE(g_watch.texts.find("错误号 " + std::to_string(expected_error) + "）"), std::string::npos) << g_watch.texts;
    EXPECT_EQ(install.read_file("shuoyun.ini"), before);
    EXPECT_TRUE(input_method.received().empty());
    EXPECT_FALSE(close_requested);
    EXPECT_TRUE(IsWindow(form->settings_window.handle()));
  }
};

const char STORED[] = "[系统设置]\r\n候选窗光标跟随=0\r\n";

TEST_F(failed_save, read_only_file) {
  open(STORED);
  install.set_read_only("shuoyun.ini", true);
  expect_refused(ERROR_ACCESS_DENIED, STORED);
}

TEST_F(failed_save, vanished_directory) {
  open(STORED);
  DeleteFileA(install.settings_path().c_str());
  RemoveDirectoryA(install.directory().c_str());
  expect_refused(ERROR_PATH_NOT_FOUND, "<missing>");
}

TEST_F(failed_save, file_held_open_by_another_program) {
  open(STORED);
  const HANDLE holder =
      CreateFileA(install.settings_path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  expect_refused(ERROR_SHARING_VIOLATION, STORED);
  CloseHandle(holder);
}

// The dialog showed defaults in place of the unreadable settings: writing
// them would replace the user's settings with defaults, even once the file
// can be read again.
TEST_F(failed_save, file_unreadable_when_the_dialog_opened) {
  install.write_file("shuoyun.ini", STORED);
  const HANDLE holder =
      CreateFileA(install.settings_path().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // Said as the dialog opens, not only at "确认".
  g_watch = message_box_watch{};
  g_watch.any_owner = true;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, close_message_box);
  open(nullptr);
  KillTimer(nullptr, timer);
  EXPECT_EQ(g_watch.seen, 1) << "the dialog opened on defaults without a word";
  EXPECT_NE(g_watch.texts.find("未能读取设置文件"), std::string::npos) << g_watch.texts;
  EXPECT_NE(g_watch.texts.find("错误号 32）"), std::string::npos) << g_watch.texts;
  CloseHandle(holder);
  expect_refused(ERROR_SHARING_VIOLATION, STORED);
}

// A save that failed halfway left the file torn, with its journal, and
// another program holds the file, letting others read it but not write it,
// as the dialog opens: the file cannot be repaired, so the dialog holds what
// it read no more than an unreadable file, although it could read it.
TEST_F(failed_save, file_torn_and_held_when_the_dialog_opened) {
  sy_test::leave_torn_save(install.settings_path(), std::string(STORED) + "; 注释\r\n", "[系统设置]\r\n候选窗光标跟随=1\r\n");
  const std::string torn = install.read_file("shuoyun.ini");
  const HANDLE holder =
      CreateFileA(install.settings_path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  g_watch = message_box_watch{};
  g_watch.any_owner = true;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, close_message_box);
  open(nullptr);
  KillTimer(nullptr, timer);
  EXPECT_EQ(g_watch.seen, 1) << "the user was not told why the file cannot be repaired";
  EXPECT_NE(g_watch.texts.find("shuoyun.ini.存盘中"), std::string::npos) << g_watch.texts;
  CloseHandle(holder);
  expect_refused(ERROR_SHARING_VIOLATION, torn);
}

// What some other program left in the folder, named as ours once were, is
// not ours: a reader that shares only reading does not keep the dialog from
// reading the file.
TEST_F(failed_save, another_programs_leftover_does_not_lock_out_a_reader) {
  install.write_file("shuoyun.ini", "[系统设置]\r\n候选窗光标跟随=1\r\n");
  install.write_file("~sy0000.tmp", "");
  install.write_file("shuoyun.ini.存盘中.bak", "");
  const HANDLE holder =
      CreateFileA(install.settings_path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  open(nullptr);
  CloseHandle(holder);
  EXPECT_EQ(form->settings_read_error, 0u);
  EXPECT_TRUE(form->follow_cursor_check.is_checked());
}

TEST_F(failed_save, ok_tells_the_user_and_a_later_ok_saves_the_same_choices) {
  install.register_directory("系统目录98");
  open(STORED, "98 0");
  install.set_read_only("shuoyun.ini", true);
  click(form->follow_cursor_check);

  press_ok_and_close_the_box();

  EXPECT_EQ(g_watch.seen, 1);
  EXPECT_EQ(g_watch.caption, "朔云中文系统设置98");
  EXPECT_NE(g_watch.texts.find(install.settings_path()), std::string::npos) << g_watch.texts;
  char reason[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_ACCESS_DENIED, 0, reason,
                 sizeof reason, nullptr);
  const std::string first_line(reason, std::strcspn(reason, "\r\n"));
  EXPECT_NE(g_watch.texts.find(first_line), std::string::npos) << "the system's reason: " << g_watch.texts;
  EXPECT_FALSE(close_requested);
  EXPECT_EQ(install.read_file("shuoyun.ini"), STORED);
  EXPECT_TRUE(form->follow_cursor_check.is_checked());

  install.set_read_only("shuoyun.ini", false);
  confirm();
  EXPECT_EQ(written(install.settings_path(), "系统设置", "候选窗光标跟随"), "1");
  EXPECT_TRUE(close_requested);
}

}  // namespace
}  // namespace sy_test
