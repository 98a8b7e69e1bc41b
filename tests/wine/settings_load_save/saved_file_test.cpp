// The whole file that "确认" writes, byte for byte: every key in save order,
// each in the form the input method reads, the keys a file lacks after the
// ones it has, and every line that is not one of ours where it was.
#include "tests/wine/settings_load_save/open_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

namespace sy_test {
namespace {

// Written where there was no file and the user changed nothing. The skin
// directory lacks the default skin, so no skin is named.
const char DEFAULTS_WRITTEN[] =
    "[状态栏]\r\n"
    "皮肤名称=\r\n"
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

// Values stored in other forms than the dialog writes, in another
// program's order and beside lines that are not ours.
const char ODD_VALUES[] =
    "; 用户的注释\r\n"
    "[状态栏]\r\n"
    "隐藏状态栏的按键=9\r\n"
    "皮肤名称=L_BLUE.INI\r\n"
    "[系统设置]\r\n"
    "候选窗光标跟随=2\r\n"
    "汉字候选框式样=7\r\n"
    "候选窗背景色=none\r\n"
    "候选窗边框色=300,0,0\r\n"
    "候选汉字颜色=0,0,0\r\n"
    "自动词组前景色=10,20\r\n"
    "自动词组背景色=9,9,9\r\n"
    "逗、句号功能=7\r\n"
    "检索的字符集=5\r\n"
    "LShift选择第二重码=-3\r\n"
    "外码提示个数=abc\r\n"
    "ctrl键切换功能=-1\r\n"
    "[词库]\r\n"
    "主码表=b.mb\r\n"
    "[高级设置]\r\n"
    "Enter功能=2\r\n"
    "启用临时拼音=1\r\n";

const char ODD_VALUES_WRITTEN[] =
    "; 用户的注释\r\n"
    "[状态栏]\r\n"
    "隐藏状态栏的按键=09\r\n"
    "皮肤名称=l_blue.ini\r\n"
    "状态栏自动定位=1\r\n"
    "隐藏状态栏=1\r\n"
    "[系统设置]\r\n"
    "候选窗光标跟随=0\r\n"
    "汉字候选框式样=1\r\n"
    "候选窗背景色=00,255,255\r\n"
    "候选窗边框色=44,00,00\r\n"
    "候选汉字颜色=00,00,00\r\n"
    "自动词组前景色=10,00,20\r\n"
    "自动词组背景色=00,255,255\r\n"
    "逗、句号功能=2\r\n"
    "检索的字符集=1\r\n"
    "LShift选择第二重码=1\r\n"
    "外码提示个数=abc\r\n"
    "ctrl键切换功能=2\r\n"
    "全码时才显示词组=0\r\n"
    "候选项数=3\r\n"
    "汉字候选窗字号=12\r\n"
    "扬声器报警音调=603\r\n"
    "RShift切换中英文=1\r\n"
    "启用外码提示功能=1\r\n"
    "强制扬声器报警=0\r\n"
    "启用快捷命令功能=0\r\n"
    "拼音时检索词组=0\r\n"
    "启用/输出顿号功能=1\r\n"
    "启用出错报警功能=1\r\n"
    "启用快捷英文功能=1\r\n"
    "五笔拼音同时检索=1\r\n"
    "在线删词快捷键包含Ctrl=1\r\n"
    "启用分号选词功能=1\r\n"
    "候选字提示码颜色=47,03,222\r\n"
    "[词库]\r\n"
    "主码表=b.mb\r\n"
    "[高级设置]\r\n"
    "Enter功能=1\r\n"
    "启用临时拼音=0\r\n"
    "自动词组最大词长=5\r\n"
    "启用快捷输入功能=1\r\n"
    "自动调频=0\r\n"
    "启用自动造词功能=1\r\n"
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

// `file` with each named key's line replaced by the "key=value" given.
std::string with_lines(std::string file, std::initializer_list<std::string> lines) {
  for (const std::string& line : lines) {
    const size_t at = file.find("\n" + line.substr(0, line.find('=') + 1));
    if (at == std::string::npos) {
      ADD_FAILURE() << "no line for " << line;
      continue;
    }
    file.replace(at + 1, file.find('\r', at) - at - 1, line);
  }
  return file;
}

using saved_file = open_dialog;

TEST_F(saved_file, holds_every_key_in_save_order_as_the_controls_give_it) {
  struct row {
    const char* name;
    const char* stored;          // null: no file
    std::function<void()> user;  // what the user does before "确认"
    std::string expected;
  } rows[] = {
      {"no file", nullptr, [] {}, DEFAULTS_WRITTEN},
      {"odd values beside lines of others", ODD_VALUES, [] {}, ODD_VALUES_WRITTEN},
      {"a change on each kind of control but the colours", nullptr,
       [this] {
         sy::settings_form& f = *form;
         for (int i = 0; i < f.skin_combo.count(); ++i)
           if (f.skin_combo.item_text(i) == "l_blue.ini") choose(f.skin_combo, i);
         choose(f.hotkey_combo, 0);
         click(f.follow_cursor_check);
         click(f.shift_keys_check);
         click(f.comma_period_check);
         click(f.gbk_radio);
         choose(f.ctrl_switch_combo, 0);
         choose(f.enter_key_combo, 0);
         f.search_total_edit.set_text("8");
       },
       with_lines(DEFAULTS_WRITTEN, {"皮肤名称=l_blue.ini", "隐藏状态栏的按键=08", "候选窗光标跟随=1",
                                    "LShift选择第二重码=2", "逗、句号功能=2", "检索的字符集=1", "ctrl键切换功能=0",
                                    "Enter功能=0", "外码提示个数=8"})},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    install.add_skins({"a.ini", "l_blue.ini"});
    open(r.stored);
    r.user();
    EXPECT_EQ(confirm(), r.expected);
    form.reset();
    DeleteFileA(install.settings_path().c_str());
  }
}

}  // namespace
}  // namespace sy_test
