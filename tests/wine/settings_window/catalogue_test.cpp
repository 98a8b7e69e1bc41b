// Every control of the eight pages as built, before the settings reach it:
// kind, parent, caption, place, size, hint number and initial state, read
// back from the real windows so that any wrong caption, place or size fails.

#include "common/win/gbk_text.h"
#include "tests/wine/settings_window/test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace sy_test {
namespace {

using sy::settings_form;

// Each kind selects a class-and-style rule in rule_of and a sizing rule in expected_place.
enum control_kind { group, check, radio, text_label, number_field, list, plain_panel, raised_panel };
// checked and unchecked are compared with BM_GETCHECK. hidden only requires the control to be
// invisible, and no_mark tests neither check state nor anything beyond visibility.
enum mark { no_mark, unchecked, checked, hidden };
// A width or height of FITS means the figure comes from the measured caption instead of the table;
// see expected_place for which kinds use which figure.
constexpr int FITS = 0;  // the kind's size rule
// RGB yields a non-negative value, so -1 can never match a real colour and marks rows with no
// background of their own.
constexpr long NO_COLOUR = -1;

// One row per control: the figures are 96-DPI units relative to the parent's client area, and
// caption is also the expected window text.
struct catalogue_row {
  const char* name;
  sy::control control;
  HWND parent;
  control_kind kind;
  const char* caption;
  int x, y, width, height;
  // Compared with the control's tag; 0 means the control carries no hint number.
  int hint;
  mark state;
  const char* text;                 // number fields
  std::vector<const char*> items;   // drop-down lists, item 0 selected
  long background;                  // own background colour
};

// Rebuilt on every call, so the handles are read from the form as it is now; inner_tabs pages 0 to
// 3 and outer_tabs pages 1 to 3 give the parents of the top-level groups.
std::vector<catalogue_row> catalogue(const settings_form& f) {
  HWND basic = f.inner_tabs.page(0).handle(), advanced = f.inner_tabs.page(1).handle();
  HWND auto_phrase = f.inner_tabs.page(2).handle(), misc = f.inner_tabs.page(3).handle();
  HWND candidate = f.outer_tabs.page(1).handle(), status = f.outer_tabs.page(2).handle();
  HWND switches = f.outer_tabs.page(3).handle();
  // Kept as long to match the background field and the long cast used when reading a control's
  // colour back.
  const long white = RGB(255, 255, 255);
  // Short alias so each row stays on one line.
  const long N = NO_COLOUR;
  return {
      // 基本设置
      {"basic_options_group", f.basic_options_group, basic, group, "设置", 11, 12, 166, 253, 0, no_mark, nullptr, {}, N},
      {"auto_frequency_check", f.auto_frequency_check, f.basic_options_group.handle(), check, "启用自动调频功能", 21, 165, FITS, FITS, 3, unchecked, nullptr, {}, N},
      {"existing_phrase_hint_check", f.existing_phrase_hint_check, f.basic_options_group.handle(), check, "提示系统已有词组", 21, 210, FITS, FITS, 5, unchecked, nullptr, {}, N},
      {"pinyin_phrase_search_check", f.pinyin_phrase_search_check, f.basic_options_group.handle(), check, "拼音检索拼音词组", 21, 75, FITS, FITS, 2, unchecked, nullptr, {}, N},
      {"temp_pinyin_check", f.temp_pinyin_check, f.basic_options_group.handle(), check, "启用临时拼音功能", 21, 120, FITS, FITS, 35, unchecked, nullptr, {}, N},
      {"sentence_association_check", f.sentence_association_check, f.basic_options_group.handle(), check, "启用语句联想功能", 21, 174, FITS, FITS, 15, hidden, nullptr, {}, N},
      {"code_pinyin_search_check", f.code_pinyin_search_check, f.basic_options_group.handle(), check, "编码拼音同时检索", 21, 30, FITS, FITS, 1, unchecked, nullptr, {}, N},
      {"charset_group", f.charset_group, basic, group, "检索字符集", 200, 205, 185, 60, 0, no_mark, nullptr, {}, N},
      {"gb2312_radio", f.gb2312_radio, f.charset_group.handle(), radio, "GB2312", 26, 26, FITS, FITS, 0, checked, nullptr, {}, N},
      {"gbk_radio", f.gbk_radio, f.charset_group.handle(), radio, "GBK", 122, 26, FITS, FITS, 0, unchecked, nullptr, {}, N},
      {"search_group", f.search_group, basic, group, "检索设置", 200, 12, 185, 165, 0, no_mark, nullptr, {}, N},
      {"search_total_label", f.search_total_label, f.search_group.handle(), text_label, "字词检索总项数", 27, 102, FITS, FITS, 0, no_mark, nullptr, {}, N},
      {"candidate_count_label", f.candidate_count_label, f.search_group.handle(), text_label, "候选窗显示项数", 27, 130, FITS, FITS, 0, no_mark, nullptr, {}, N},
      {"code_hint_check", f.code_hint_check, f.search_group.handle(), check, "启用编码提示功能", 28, 30, FITS, FITS, 6, unchecked, nullptr, {}, N},
      {"search_total_edit", f.search_total_edit, f.search_group.handle(), number_field, "5", 117, 97, 23, FITS, 0, no_mark, "5", {}, N},
      {"phrases_at_full_code_check", f.phrases_at_full_code_check, f.search_group.handle(), check, "全码时才显示词组", 28, 58, FITS, FITS, 7, unchecked, nullptr, {}, N},
      {"candidate_count_edit", f.candidate_count_edit, f.search_group.handle(), number_field, "3", 117, 129, 23, FITS, 0, no_mark, "3", {}, N},
      // 高级设置
      {"advanced_left_group", f.advanced_left_group, advanced, group, "设置", 12, 24, 170, 227, 0, no_mark, nullptr, {}, N},
      {"network_mode_check", f.network_mode_check, f.advanced_left_group.handle(), check, "启用网络输入模式", 20, 175, FITS, FITS, 11, unchecked, nullptr, {}, N},
      {"quick_input_check", f.quick_input_check, f.advanced_left_group.handle(), check, "启用快捷输入功能(')", 20, 81, FITS, FITS, 9, unchecked, nullptr, {}, N},
      {"quick_english_check", f.quick_english_check, f.advanced_left_group.handle(), check, "启用快捷英文功能(;)", 20, 34, FITS, FITS, 8, unchecked, nullptr, {}, N},
      {"capital_english_check", f.capital_english_check, f.advanced_left_group.handle(), check, "字母大写自动英文", 20, 128, FITS, FITS, 10, unchecked, nullptr, {}, N},
      {"advanced_right_group", f.advanced_right_group, advanced, group, "设置", 212, 24, 170, 227, 0, no_mark, nullptr, {}, N},
      {"clear_empty_full_code_check", f.clear_empty_full_code_check, f.advanced_right_group.handle(), check, "全码为空清除编码", 25, 175, FITS, FITS, 4, unchecked, nullptr, {}, N},
      {"slash_output_check", f.slash_output_check, f.advanced_right_group.handle(), check, "启用/ 输出、功能", 25, 81, FITS, FITS, 13, unchecked, nullptr, {}, N},
      {"quick_command_check", f.quick_command_check, f.advanced_right_group.handle(), check, "启用快捷命令功能", 25, 34, FITS, FITS, 12, unchecked, nullptr, {}, N},
      {"delete_duplicate_char_check", f.delete_duplicate_char_check, f.advanced_right_group.handle(), check, "允许删除重码单字", 25, 128, FITS, FITS, 14, unchecked, nullptr, {}, N},
      // 自动造词
      {"auto_phrase_group", f.auto_phrase_group, auto_phrase, group, "自动造词设置", 16, 24, 169, 225, 0, no_mark, nullptr, {}, N},
      {"auto_phrase_max_length_label", f.auto_phrase_max_length_label, f.auto_phrase_group.handle(), text_label, "自动词组最大词长", 20, 177, FITS, FITS, 0, no_mark, nullptr, {}, N},
      {"auto_phrase_save_check", f.auto_phrase_save_check, f.auto_phrase_group.handle(), check, "自动词组即选即存", 22, 83, FITS, FITS, 17, unchecked, nullptr, {}, N},
      {"auto_phrase_check", f.auto_phrase_check, f.auto_phrase_group.handle(), check, "启用自动造词功能", 22, 36, FITS, FITS, 16, unchecked, nullptr, {}, N},
      {"phrase_in_auto_phrase_check", f.phrase_in_auto_phrase_check, f.auto_phrase_group.handle(), check, "词组参与自动造词", 22, 130, FITS, FITS, 18, unchecked, nullptr, {}, N},
      {"auto_phrase_max_length_edit", f.auto_phrase_max_length_edit, f.auto_phrase_group.handle(), number_field, "5", 120, 174, 20, FITS, 0, no_mark, "5", {}, N},
      // 杂项设置
      {"alarm_group", f.alarm_group, misc, group, "报警设置", 208, 19, 177, 130, 0, no_mark, nullptr, {}, N},
      {"alarm_check", f.alarm_check, f.alarm_group.handle(), check, "重码或出错时报警", 23, 41, FITS, FITS, 23, unchecked, nullptr, {}, N},
      {"speaker_alarm_check", f.speaker_alarm_check, f.alarm_group.handle(), check, "强制用扬声器报警", 23, 81, FITS, FITS, 24, unchecked, nullptr, {}, N},
      {"misc_group", f.misc_group, misc, group, "设置", 16, 18, 169, 237, 0, no_mark, nullptr, {}, N},
      {"disable_z_repeat_check", f.disable_z_repeat_check, f.misc_group.handle(), check, "禁用Z键重复录入功能", 16, 140, FITS, FITS, 21, unchecked, nullptr, {}, N},
      {"disable_ctrl_combos_check", f.disable_ctrl_combos_check, f.misc_group.handle(), check, "禁用Ctrl功能组合键", 16, 88, FITS, FITS, 20, unchecked, nullptr, {}, N},
      {"delete_key_ctrl_check", f.delete_key_ctrl_check, f.misc_group.handle(), check, "删词快捷键包括Ctrl", 16, 193, FITS, FITS, 22, unchecked, nullptr, {}, N},
      {"width_toggle_key_check", f.width_toggle_key_check, f.misc_group.handle(), check, "启用全半角切换键", 16, 35, FITS, FITS, 19, unchecked, nullptr, {}, N},
      {"speaker_group", f.speaker_group, misc, group, "扬声器设置", 208, 184, 177, 71, 0, no_mark, nullptr, {}, N},
      {"speaker_tone_label", f.speaker_tone_label, f.speaker_group.handle(), text_label, "扬声器报警音调", 26, 34, FITS, FITS, 0, no_mark, nullptr, {}, N},
      {"speaker_tone_edit", f.speaker_tone_edit, f.speaker_group.handle(), number_field, "600", 124, 31, 28, FITS, 25, no_mark, "600", {}, N},
      // 候选窗
      {"duplicate_select_group", f.duplicate_select_group, candidate, group, "2、3重码选择", 216, 12, 177, 117, 0, no_mark, nullptr, {}, N},
      {"semicolon_quote_check", f.semicolon_quote_check, f.duplicate_select_group.handle(), check, "； 和 ’键", 34, 25, FITS, FITS, 32, checked, nullptr, {}, N},
      {"comma_period_check", f.comma_period_check, f.duplicate_select_group.handle(), check, "， 和  。键", 34, 55, FITS, FITS, 33, unchecked, nullptr, {}, N},
      {"shift_keys_check", f.shift_keys_check, f.duplicate_select_group.handle(), check, "左右Shift键", 34, 84, FITS, FITS, 34, unchecked, nullptr, {}, N},
      {"candidate_options_group", f.candidate_options_group, candidate, group, "选项", 16, 12, 177, 189, 0, no_mark, nullptr, {}, N},
      {"font_size_label", f.font_size_label, f.candidate_options_group.handle(), text_label, "候选项字号", 30, 155, FITS, FITS, 0, no_mark, nullptr, {}, N},
      {"follow_cursor_check", f.follow_cursor_check, f.candidate_options_group.handle(), check, "候选窗光标跟随", 30, 53, FITS, FITS, 28, unchecked, nullptr, {}, N},
      {"background_image_check", f.background_image_check, f.candidate_options_group.handle(), check, "候选窗使用背景图", 30, 109, FITS, FITS, 27, unchecked, nullptr, {}, N},
      {"font_size_edit", f.font_size_edit, f.candidate_options_group.handle(), number_field, "12", 104, 152, 33, FITS, 0, no_mark, "12", {}, N},
      {"operation_hint_check", f.operation_hint_check, f.candidate_options_group.handle(), check, "候选窗显示操作提示", 30, 25, FITS, FITS, 26, unchecked, nullptr, {}, N},
      {"comma_period_paging_check", f.comma_period_paging_check, f.candidate_options_group.handle(), check, "启用，。翻页功能", 30, 81, FITS, FITS, 31, unchecked, nullptr, {}, N},
      {"colour_group", f.colour_group, candidate, group, "候选窗颜色设置", 16, 212, 377, 89, 0, no_mark, nullptr, {}, N},
      {"preview_outer_panel", f.preview_outer_panel, f.colour_group.handle(), raised_panel, "", 8, 16, 361, 65, 0, no_mark, nullptr, {}, white},
      {"preview_frame_panel", f.preview_frame_panel, f.preview_outer_panel.handle(), plain_panel, "", 5, 5, 337, 48, 0, no_mark, nullptr, {}, white},
      {"preview_inner_panel", f.preview_inner_panel, f.preview_frame_panel.handle(), plain_panel, "", 4, 4, 317, 37, 0, no_mark, nullptr, {}, long(RGB(0, 255, 255))},
      {"hint_code_colour_label", f.hint_code_colour_label, f.preview_inner_panel.handle(), text_label, "提示码", 264, 14, FITS, FITS, 0, no_mark, nullptr, {}, N},
      {"background_colour_label", f.background_colour_label, f.preview_inner_panel.handle(), text_label, "背景色", 78, 14, FITS, FITS, 0, no_mark, nullptr, {}, white},
      {"text_colour_label", f.text_colour_label, f.preview_inner_panel.handle(), text_label, "汉字色", 16, 14, FITS, FITS, 0, no_mark, nullptr, {}, white},
      {"auto_phrase_colour_label", f.auto_phrase_colour_label, f.preview_inner_panel.handle(), text_label, "自动词", 202, 14, FITS, FITS, 0, no_mark, nullptr, {}, N},
      {"border_colour_label", f.border_colour_label, f.preview_inner_panel.handle(), text_label, "边框色", 140, 14, FITS, FITS, 0, no_mark, nullptr, {}, white},
      {"style_group", f.style_group, candidate, group, "式样", 216, 144, 177, 57, 0, no_mark, nullptr, {}, N},
      {"style_combo", f.style_combo, f.style_group.handle(), list, "   方形 2 行", 20, 21, 133, 22, 0, no_mark, nullptr, {"   方形 2 行", "   圆角 2 行", "   方形多行"}, N},
      // 状态栏
      {"status_bar_group", f.status_bar_group, status, group, "状态栏设置", 208, 24, 177, 145, 0, no_mark, nullptr, {}, N},
      {"status_autoplace_check", f.status_autoplace_check, f.status_bar_group.handle(), check, "状态栏自动定位", 24, 40, FITS, FITS, 29, unchecked, nullptr, {}, N},
      {"hide_status_at_start_check", f.hide_status_at_start_check, f.status_bar_group.handle(), check, "启动时隐藏状态栏", 24, 80, FITS, FITS, 30, unchecked, nullptr, {}, N},
      {"hotkey_group", f.hotkey_group, status, group, "状态栏显隐键", 24, 200, 361, 81, 0, no_mark, nullptr, {}, N},
      {"hotkey_label", f.hotkey_label, f.hotkey_group.handle(), text_label, "Ctrl + Shift +", 68, 41, FITS, FITS, 0, no_mark, nullptr, {}, N},
      {"hotkey_combo", f.hotkey_combo, f.hotkey_group.handle(), list, "Back", 176, 39, 113, 20, 0, no_mark, nullptr, {"Back", "Tab", "Enter", "Pause", "Esc", "Space", "PgUP", "PgDown"}, N},
      {"skin_group", f.skin_group, status, group, "状态栏皮肤", 24, 24, 161, 145, 0, no_mark, nullptr, {}, N},
      {"skin_combo", f.skin_combo, f.skin_group.handle(), list, "w_fox", 20, 51, 121, 22, 0, no_mark, nullptr, {"w_fox", "l_blue", ""}, N},
      // 切换键设置
      {"ctrl_switch_group", f.ctrl_switch_group, switches, group, "Ctrl切换中英文", 32, 115, 161, 60, 0, no_mark, nullptr, {}, N},
      {"ctrl_switch_combo", f.ctrl_switch_combo, f.ctrl_switch_group.handle(), list, "左Ctrl键", 20, 24, 121, 22, 0, no_mark, nullptr, {"左Ctrl键", "右Ctrl键", "禁用"}, N},
      {"enter_key_group", f.enter_key_group, switches, group, "Enter用于", 32, 213, 161, 60, 0, no_mark, nullptr, {}, N},
      {"enter_key_combo", f.enter_key_combo, f.enter_key_group.handle(), list, "清除编码", 20, 24, 121, 22, 0, no_mark, nullptr, {"清除编码", "编码上屏"}, N},
      {"shift_switch_group", f.shift_switch_group, switches, group, "Shift切换中英文", 32, 16, 161, 60, 0, no_mark, nullptr, {}, N},
      {"shift_switch_combo", f.shift_switch_combo, f.shift_switch_group.handle(), list, "左Shift键", 20, 22, 121, 22, 0, no_mark, nullptr, {"左Shift键", "右Shift键", "禁用"}, N},
  };
}

// Width and height of a caption in "宋体" 12 at a DPI, measured apart from the dialog.
SIZE caption_size(const char* caption, int dpi) {
  // A screen DC measures the caption away from the dialog, so a wrong font in the dialog cannot
  // also skew the expected size.
  HDC dc = GetDC(nullptr);
  // The height is scaled from 12 at 96 DPI, for example 18 at 144 DPI, matching what font_height
  // must report for each control.
  HFONT font = CreateFontA(MulDiv(12, dpi, 96), 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体");
  // The previous object is kept so it can be selected back before the font is deleted, because a
  // font still selected into a DC must not be deleted.
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  // lstrlenA counts bytes, which is what the ANSI call expects for a GBK caption.
  GetTextExtentPoint32A(dc, caption, lstrlenA(caption), &size);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  return size;
}

// Where a row's control must be at a DPI: every figure of the table scaled,
// and a size that fits the caption measured in the font of that DPI.
RECT expected_place(const catalogue_row& row, int dpi) {
  // MulDiv rounds to the nearest value, for example 24 at 144 DPI becomes 36.
  const auto s = [dpi](int value) { return MulDiv(value, dpi, 96); };
  const SIZE text = caption_size(row.caption, dpi);
  SIZE size{s(row.width), s(row.height)};
  switch (row.kind) {
    case check:
    // Check boxes and radio buttons ignore the table's size: the caption width plus 24 scaled
    // units for the box and gap, and a fixed height of 22 scaled units. A 96-pixel caption at 96
    // DPI gives 120 by 22.
    case radio: size = {text.cx + s(24), s(22)}; break;
    // Labels are one scaled unit wider and taller than their text.
    case text_label: size = {text.cx + s(1), text.cy + s(1)}; break;
    // Number fields take their width from the table and their height from the text plus 6 scaled
    // units.
    case number_field: size = {s(row.width), text.cy + s(6)}; break;  // 18 with SimSun itself at 96 DPI
    // Groups, lists and panels keep the table's own scaled width and height.
    default: break;
  }
  // The origin and the size are each scaled and then added, so the right and bottom edges are
  // never scaled on their own.
  return {s(row.x), s(row.y), s(row.x) + size.cx, s(row.y) + size.cy};
}

// The font comes from WM_GETFONT; when the control has no font, GetObjectW fills nothing and the
// zeroed lfHeight of 0 makes the comparison fail.
LONG font_height(HWND window) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font.lfHeight;
}

// Every control of the table where it belongs at `dpi`, in the window's font of that DPI.
void expect_every_control_placed_for(const settings_form& form, int dpi) {
  for (const catalogue_row& row : catalogue(form)) {
    SCOPED_TRACE(row.name);
    const RECT r = rect_in_parent(row.control.handle());
    const RECT wanted = expected_place(row, dpi);
    // Each edge and dimension is compared separately, so a failure names exactly which figure is
    // off.
    EXPECT_EQ(r.left, wanted.left);
    EXPECT_EQ(r.top, wanted.top);
    EXPECT_EQ(r.right - r.left, wanted.right - wanted.left);
    EXPECT_EQ(r.bottom - r.top, wanted.bottom - wanted.top);
    // Panels are left out because they carry no caption and need no particular font.
    if (row.kind != plain_panel && row.kind != raised_panel) {
      EXPECT_EQ(font_height(row.control.handle()), MulDiv(12, dpi, 96));
    }
  }
}

// Describes the class and style bits a control of one kind must have; rule_of gives one rule per
// kind.
struct kind_rule {
  const char* class_name;
  LONG_PTR type;       // the style's low type bits, compared under type_mask
  LONG_PTR type_mask;
  LONG_PTR required;   // further style bits that must be set
  LONG_PTR forbidden;  // style bits that must not be set
};

kind_rule rule_of(control_kind kind) {
  switch (kind) {
    // Group boxes must not be tab stops, so keyboard focus passes over them.
    case group: return {"Button", BS_GROUPBOX, BS_TYPEMASK, 0, WS_TABSTOP};
    case check: return {"Button", BS_AUTOCHECKBOX, BS_TYPEMASK, WS_TABSTOP, 0};
    // The type is compared under BS_TYPEMASK, so an automatic radio button, whose type value
    // differs, does not pass as BS_RADIOBUTTON.
    case radio: return {"Button", BS_RADIOBUTTON, BS_TYPEMASK, BS_NOTIFY | WS_GROUP | WS_TABSTOP, 0};
    // SS_NOTIFY must be set as well as the no-word-wrap type.
    case text_label: return {"Static", SS_LEFTNOWORDWRAP, SS_TYPEMASK, SS_NOPREFIX | SS_NOTIFY, 0};
    // Type 0 under the ES_MULTILINE mask requires a single-line edit; ES_NUMBER is forbidden even
    // though these fields hold numbers.
    case number_field: return {"Edit", 0, ES_MULTILINE, ES_AUTOHSCROLL | WS_TABSTOP, ES_NUMBER};
    case list:
      // The mask 3 covers the combo box's low type bits, so only a drop-down list passes, not a
      // simple or editable combo. CBS_SORT is forbidden so the items keep the order the table
      // lists.
      return {"ComboBox", CBS_DROPDOWNLIST, 3, CBS_AUTOHSCROLL | CBS_NOINTEGRALHEIGHT | WS_TABSTOP, CBS_SORT};
    // The two panel kinds share one class and differ only in whether WS_DLGFRAME is set.
    case plain_panel: return {"sy_panel", 0, 0, 0, WS_DLGFRAME};
    case raised_panel: return {"sy_panel", 0, 0, WS_DLGFRAME, 0};
  }
  return {};
}

// A rectangle given at 96 DPI as the layer places it at the display's DPI.
RECT scaled_rect(int x, int y, int width, int height, int dpi = display_dpi()) {
  // For ok_button at 144 DPI, x 192 becomes 288 and width 64 becomes 96, giving left 288 and right
  // 384.
  const auto s = [dpi](int value) { return MulDiv(value, dpi, 96); };
  return {s(x), s(y), s(x) + s(width), s(y) + s(height)};
}

// install is declared before form, so the installation exists before the window is built and is
// destroyed only after the form.
class catalogue_test : public testing::Test {
 protected:
  temp_install install;
  // The window is built once per test from a command line holding only the options file name.
  std::unique_ptr<settings_form> form = sy::construct_settings_window(sy::wide_from_gbk("shuoyun.opt"));
};

TEST_F(catalogue_test, every_control_has_its_kind_parent_caption_place_and_size) {
  for (const catalogue_row& row : catalogue(*form)) {
    SCOPED_TRACE(row.name);
    HWND window = row.control.handle();
    // Every later check would use this handle, so a missing control ends the test here.
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetParent(window), row.parent);

    const kind_rule rule = rule_of(row.kind);
    const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    EXPECT_EQ(class_of(window), rule.class_name);
    // Only the bits under the kind's mask are compared with its type, for example BS_AUTOCHECKBOX
    // for a check box.
    EXPECT_EQ(style & rule.type_mask, rule.type);
    // All required bits must be present, not just some of them.
    EXPECT_EQ(style & rule.required, rule.required);
    EXPECT_EQ(style & rule.forbidden, 0);
    // A drop-down list's text is its selected item, which the table gives as its caption.
    EXPECT_EQ(window_text(window), row.caption);

  }
  // Placement and fonts are checked after the style loop, at the display's own DPI.
  expect_every_control_placed_for(*form, display_dpi());
}

TEST_F(catalogue_test, every_control_starts_in_its_initial_state) {
  for (const catalogue_row& row : catalogue(*form)) {
    SCOPED_TRACE(row.name);
    HWND window = row.control.handle();
    // The tag holds the hint number, 0 on controls without one.
    EXPECT_EQ(row.control.tag(), row.hint);
    // Only rows marked hidden may be invisible; every other control must be visible.
    EXPECT_EQ(row.control.is_visible(), row.state != hidden);
    // Group boxes, labels, fields, lists and panels have no check state, so only check and radio
    // rows are queried.
    if (row.state == checked || row.state == unchecked) {
      EXPECT_EQ(SendMessageA(window, BM_GETCHECK, 0, 0), row.state == checked ? BST_CHECKED : BST_UNCHECKED);
    }
    if (row.kind == list) {
      // The raw handle is wrapped so its items can be read back in order.
      const sy::drop_down list(window);
      std::vector<std::string> items;
      for (int i = 0; i < list.count(); ++i) items.push_back(list.item_text(i));
      // The order is compared too, not just the set of item texts.
      EXPECT_EQ(items, std::vector<std::string>(row.items.begin(), row.items.end()));
      EXPECT_EQ(list.selected_index(), 0);
    }
    const bool own_background = sy::coloured_control(window).has_own_background();
    EXPECT_EQ(own_background, row.background != NO_COLOUR);
    if (own_background) {
      // Cast to long to compare with the table's colour value.
      EXPECT_EQ(long(sy::coloured_control(window).background_colour()), row.background);
    }
  }
}

// The expected captions are given as raw GBK bytes, so spacing and full-width punctuation are
// checked byte for byte, with no text conversion in between.
TEST_F(catalogue_test, captions_keep_their_spaces_and_full_width_punctuation) {
  // The bytes the input method's users have always seen, in GBK.
  struct caption_case {
    const sy::control& control;
    std::string bytes;
  } cases[] = {
      {form->comma_period_check, "\xA3\xAC \xBA\xCD  \xA1\xA3\xBC\xFC"},
      {form->semicolon_quote_check, "\xA3\xBB \xBA\xCD \xA1\xAF\xBC\xFC"},
      {form->slash_output_check, "\xC6\xF4\xD3\xC3/ \xCA\xE4\xB3\xF6\xA1\xA2\xB9\xA6\xC4\xDC"},
      {form->comma_period_paging_check, "\xC6\xF4\xD3\xC3\xA3\xAC\xA1\xA3\xB7\xAD\xD2\xB3\xB9\xA6\xC4\xDC"},
  };
  for (const caption_case& c : cases) EXPECT_EQ(window_text(c.control.handle()), c.bytes);
  // Items 0 and 2 of the style list are checked as raw bytes in the same way.
  const sy::drop_down styles = form->style_combo;
  EXPECT_EQ(styles.item_text(0), "   \xB7\xBD\xD0\xCE 2 \xD0\xD0");
  EXPECT_EQ(styles.item_text(2), "   \xB7\xBD\xD0\xCE\xB6\xE0\xD0\xD0");
}

TEST_F(catalogue_test, the_35_hint_numbers_are_each_on_one_control) {
  // A multiset keeps duplicates, so a hint number on two controls appears twice and fails the
  // comparison.
  std::multiset<int> tags;
  // EnumChildWindows visits every descendant, so controls inside pages and groups are counted too,
  // not just the window's direct children.
  EnumChildWindows(
      form->settings_window.handle(),
      [](HWND child, LPARAM found) CALLBACK -> BOOL {
        // A tag of 0 means no hint number and is skipped.
        if (const int tag = sy::control(child).tag()) reinterpret_cast<std::multiset<int>*>(found)->insert(tag);
        return TRUE;
      },
      LPARAM(&tags));
  std::multiset<int> expected;
  // Exactly one of each number from 1 to 35 is expected.
  for (int hint = 1; hint <= 35; ++hint) expected.insert(hint);
  EXPECT_EQ(tags, expected);
  // The top-level window itself must carry no hint number; a null handle yields -1 so that case
  // fails as well.
  EXPECT_EQ(form->settings_window.handle() ? sy::control(form->settings_window.handle()).tag() : -1, 0);
}

// The window's client area, its tabs and its buttons where they belong at
// `dpi`, the inner tabs covering the whole first outer page.
void expect_frame_placed_for(const settings_form& form, int dpi) {
  RECT client{};
  GetClientRect(form.settings_window.handle(), &client);
  // The client area is 421 by 370 at 96 DPI, scaled to dpi.
  EXPECT_EQ(client.right, MulDiv(421, dpi, 96));
  EXPECT_EQ(client.bottom, MulDiv(370, dpi, 96));
  struct frame_row {
    const char* name;
    HWND window;
    HWND parent;
    RECT place;
  } rows[] = {
      {"outer_tabs", form.outer_tabs.handle(), form.settings_window.handle(), scaled_rect(2, 2, 417, 335, dpi)},
      {"button_strip", form.button_strip.handle(), form.settings_window.handle(), scaled_rect(2, 339, 417, 29, dpi)},
      {"ok_button", form.ok_button.handle(), form.button_strip.handle(), scaled_rect(192, 5, 64, 22, dpi)},
      {"cancel_button", form.cancel_button.handle(), form.button_strip.handle(), scaled_rect(312, 5, 64, 22, dpi)},
  };
  for (const frame_row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(GetParent(row.window), row.parent);
    const RECT r = rect_in_parent(row.window);
    EXPECT_TRUE(EqualRect(&r, &row.place)) << r.left << "," << r.top << " " << r.right << "," << r.bottom;
  }
  // The inner tab control must exactly fill the client area of the first outer page.
  HWND page = form.outer_tabs.page(0).handle();
  RECT page_client{}, inner = rect_in_parent(form.inner_tabs.handle());
  GetClientRect(page, &page_client);
  EXPECT_TRUE(EqualRect(&inner, &page_client));
  // Every page covers its tab control's display area.
  for (const sy::tab_control& tabs : {form.outer_tabs, form.inner_tabs}) {
    RECT area{};
    GetClientRect(tabs.handle(), &area);
    // With FALSE, TCM_ADJUSTRECT shrinks the client rectangle to the display area below the tab
    // strip, which each page must cover exactly.
    SendMessageW(tabs.handle(), TCM_ADJUSTRECT, FALSE, LPARAM(&area));
    for (int i = 0; i < tabs.page_count(); ++i) {
      const RECT r = rect_in_parent(tabs.page(i).handle());
      EXPECT_TRUE(EqualRect(&r, &area)) << "page " << i;
    }
  }
}

TEST_F(catalogue_test, window_frame_holds_tabs_and_button_strip) {
  expect_frame_placed_for(*form, display_dpi());
  EXPECT_EQ(window_text(form->ok_button.handle()), "确认");
  EXPECT_EQ(window_text(form->cancel_button.handle()), "放弃");
  for (HWND button : {form->ok_button.handle(), form->cancel_button.handle()}) {
    // Both buttons must be plain push buttons; BS_DEFPUSHBUTTON has a different type value and
    // fails.
    EXPECT_EQ(GetWindowLongPtrA(button, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON) << "no default-button role";
  }
  // The button strip must have neither a dialog frame nor a border.
  EXPECT_EQ(GetWindowLongPtrA(form->button_strip.handle(), GWL_STYLE) & (WS_DLGFRAME | WS_BORDER), 0);

  EXPECT_EQ(GetParent(form->inner_tabs.handle()), form->outer_tabs.page(0).handle());

  const char* outer[] = {"系统设置", "候选窗", "状态栏", "切换键设置"};
  const char* inner_names[] = {"基本设置", "高级设置", "自动造词", "杂项设置"};
  // Each pair joins a tab control with its four expected tab names.
  for (auto [tabs, names] : {std::pair{form->outer_tabs, outer}, std::pair{form->inner_tabs, inner_names}}) {
    ASSERT_EQ(tabs.page_count(), 4);
    for (int i = 0; i < 4; ++i) {
      // 64 bytes easily hold a four-character GBK name.
      char text[64] = {};
      TCITEMA item{};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = sizeof text;
      // The ANSI message returns GBK bytes, so EXPECT_STREQ compares them directly with the source
      // literals.
      SendMessageA(tabs.handle(), TCM_GETITEMA, WPARAM(i), LPARAM(&item));
      EXPECT_STREQ(text, names[i]);
      EXPECT_EQ(GetParent(tabs.page(i).handle()), tabs.handle());
    }
  }
}

// Moved to a monitor of another scale, the window keeps its client area at
// that scale and places every control and font from the table's figures
// again; moved back, everything is exactly where it was, nothing drifted.
TEST_F(catalogue_test, a_change_of_dpi_places_every_control_and_font_anew) {
  // other is always different from first, 144 on a 96-DPI display and 96 otherwise, so both passes
  // are real changes of DPI.
  const int first = display_dpi(), other = first == 96 ? 144 : 96;
  HWND window = form->settings_window.handle();
  int from = first;
  for (int dpi : {other, first}) {
    SCOPED_TRACE("at " + std::to_string(dpi) + " DPI");
    // from holds the DPI of the previous step, so the second pass goes from other back to first.
    send_dpi_change(window, from, dpi);
    from = dpi;
    EXPECT_EQ(form->settings_window.dpi(), dpi);
    expect_frame_placed_for(*form, dpi);
    expect_every_control_placed_for(*form, dpi);
    // Each pass also requires the window's tracking size to stay fixed at the new DPI.
    EXPECT_TRUE(tracking_size_is_fixed(window));
  }
}

}  // namespace
}  // namespace sy_test
