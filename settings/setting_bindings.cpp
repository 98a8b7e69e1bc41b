#include "settings/setting_bindings.h"

#include "common/conversions.h"
#include "common/install_paths.h"
#include "common/win/file_io.h"
#include "common/win/gbk_text.h"

#include <windows.h>

#include <variant>

namespace sy {

namespace {

using form = settings_form;
using e = setting;

// File names of the skin directory compare as the file system compares them:
// regardless of letter case, in any script, but otherwise exactly.
bool same_file_name(const std::string& a, const std::string& b) {
  const std::wstring wide_a = wide_from_gbk(a), wide_b = wide_from_gbk(b);
  return CompareStringOrdinal(wide_a.data(), int(wide_a.size()), wide_b.data(), int(wide_b.size()), TRUE) ==
         CSTR_EQUAL;
}

// The skins are the ".ini" files of the skin directory, offered in the order
// the directory lists them; the stored name then selects one, or none. The
// input method names its skin in shuoyun.ini, a GBK file, so a file whose
// name GBK cannot hold could never be chosen: it is not offered.
void fill_skin_list(const settings_form& f, const drop_down& list, const std::string& stored_name) {
  const list_filling filling(list);
  list.clear();
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW(file_api_path(skin_pattern_for(f.install_directory)).c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      bool exact = false;
      const std::string name = gbk_from_wide(entry.cFileName, &exact);
      if (exact) list.add_item(name);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
  }
  int selected = -1;
  for (int i = 0; i < list.count() && selected < 0; ++i)
    if (same_file_name(list.item_text(i), stored_name)) selected = i;
  list.select(selected);
}

// What the file holds for one key, read as the key's kind reads it: as
// text, or as the number the text starts with; the key's default where the
// file lacks the key.
struct stored_value {
  const ini_document& document;
  const key_info& key;
  std::string text() const { return document.get_string(section_name(key.sect), key.name, key.default_text); }
  int32_t number() const { return document.get_int(section_name(key.sect), key.name, key.default_int); }
};

// The kinds of control a key can live in. Each names the controls it uses
// and says both ways side by side: `load` puts the key's stored value into
// them, `text` gives what they hold as the file's text.

// The skin list: its items come from the skin directory.
struct skin_list {
  drop_down form::*list;
  void load(form& f, const stored_value& stored) const { fill_skin_list(f, f.*list, stored.text()); }
  std::string text(const form& f, const key_info&) const {
    const int selected = (f.*list).selected_index();
    return selected < 0 ? std::string() : (f.*list).item_text(selected);
  }
};

// A check box; on and off as the key's kind (a switch or the LShift switch)
// reads and writes them.
struct check {
  check_box form::*box;
  void load(form& f, const stored_value& stored) const {
    const int32_t value = stored.number();
    (f.*box).set_checked(stored.key.kind == key_kind::lshift_switch ? lshift_is_on(value) : switch_is_on(value));
  }
  std::string text(const form& f, const key_info& key) const {
    const bool on = (f.*box).is_checked();
    return key.kind == key_kind::lshift_switch ? lshift_text(on) : switch_text(on);
  }
};

// A number field's text, unchanged either way.
struct count_edit {
  number_edit form::*edit;
  void load(form& f, const stored_value& stored) const { (f.*edit).set_text(stored.text()); }
  std::string text(const form& f, const key_info&) const { return (f.*edit).text(); }
};

// The key code that the hotkey list selects once it is filled.
struct hotkey {
  int32_t form::*code;
  void load(form& f, const stored_value& stored) const { f.*code = stored.number(); }
  std::string text(const form& f, const key_info&) const { return format_padded_decimal(f.*code); }
};

// The index of a drop-down list's selected item.
struct choice_list {
  drop_down form::*list;
  void load(form& f, const stored_value& stored) const {
    const drop_down& items = f.*list;
    items.select(choice_index(stored.number(), items.count()));  // no valid index selects nothing
  }
  std::string text(const form& f, const key_info& key) const {
    // A list left without a selection (its stored value was no index)
    // writes the key's default. For "Enter功能", whose two items are 0 and
    // 1, this is also the rule "0 for the first item, 1 otherwise".
    const int selected = (f.*list).selected_index();
    return std::to_string(selected < 0 ? key.default_int : selected);
  }
};

// Two exclusive check boxes sharing one three-valued key: 1 the page keys,
// 2 the candidate keys, 0 neither.
struct comma_period_pair {
  check_box form::*page_keys;
  check_box form::*candidate_keys;
  void load(form& f, const stored_value& stored) const {
    const int role = comma_period_role(stored.number());
    (f.*page_keys).set_checked(role == 1);
    (f.*candidate_keys).set_checked(role == 2);
  }
  std::string text(const form& f, const key_info&) const {
    if ((f.*page_keys).is_checked()) return "1";
    return (f.*candidate_keys).is_checked() ? "2" : "0";
  }
};

// The radio buttons of the two character sets: 0 GB2312, 1 GBK.
struct charset_pair {
  radio_button form::*gb2312;
  radio_button form::*gbk;
  void load(form& f, const stored_value& stored) const {
    const bool is_gbk = charset_is_gbk(stored.number());
    (f.*gb2312).set_checked(!is_gbk);
    (f.*gbk).set_checked(is_gbk);
  }
  std::string text(const form& f, const key_info&) const { return (f.*gb2312).is_checked() ? "0" : "1"; }
};

// A colour held as a preview panel's background. Text without a comma is no
// colour: the swatch keeps what it shows.
struct panel_background {
  panel form::*swatch;
  void load(form& f, const stored_value& stored) const {
    if (const auto colour = parse_colour_value(stored.text())) (f.*swatch).set_background_colour(*colour);
  }
  std::string text(const form& f, const key_info&) const {
    return format_colour_value((f.*swatch).background_colour());
  }
};

// A colour held as a preview label's text colour; no colour as above.
struct label_text_colour {
  label form::*swatch;
  void load(form& f, const stored_value& stored) const {
    if (const auto colour = parse_colour_value(stored.text())) (f.*swatch).set_text_colour(*colour);
  }
  std::string text(const form& f, const key_info&) const { return format_colour_value((f.*swatch).text_colour()); }
};

// A row holds exactly the controls of its kind. A new kind is one more type
// above, named here; std::visit below refuses to compile a kind that lacks
// either way.
using control_binding = std::variant<skin_list, check, count_edit, hotkey, choice_list, comma_period_pair,
                                     charset_pair, panel_background, label_text_colour>;

struct setting_binding {
  setting key;
  control_binding control;
};

constexpr std::array<setting_binding, SETTING_COUNT> BINDINGS = {{
    {e::skin_name, skin_list{&form::skin_combo}},
    {e::phrases_at_full_code, check{&form::phrases_at_full_code_check}},
    {e::search_total, count_edit{&form::search_total_edit}},
    {e::candidate_count, count_edit{&form::candidate_count_edit}},
    {e::candidate_font_size, count_edit{&form::font_size_edit}},
    {e::speaker_tone, count_edit{&form::speaker_tone_edit}},
    {e::auto_phrase_max_length, count_edit{&form::auto_phrase_max_length_edit}},
    {e::hide_status_key, hotkey{&form::hotkey_code}},
    {e::ctrl_switch, choice_list{&form::ctrl_switch_combo}},
    {e::shift_switch, choice_list{&form::shift_switch_combo}},
    {e::candidate_style, choice_list{&form::style_combo}},
    {e::follow_cursor, check{&form::follow_cursor_check}},
    {e::enter_role, choice_list{&form::enter_key_combo}},
    {e::comma_period_role, comma_period_pair{&form::comma_period_paging_check, &form::comma_period_check}},
    {e::code_hint, check{&form::code_hint_check}},
    {e::charset, charset_pair{&form::gb2312_radio, &form::gbk_radio}},
    {e::status_autoplace, check{&form::status_autoplace_check}},
    {e::quick_input, check{&form::quick_input_check}},
    {e::auto_frequency, check{&form::auto_frequency_check}},
    {e::auto_phrase, check{&form::auto_phrase_check}},
    {e::forced_speaker_alarm, check{&form::speaker_alarm_check}},
    {e::quick_command, check{&form::quick_command_check}},
    {e::pinyin_phrase_search, check{&form::pinyin_phrase_search_check}},
    {e::temp_pinyin, check{&form::temp_pinyin_check}},
    {e::disable_z_repeat, check{&form::disable_z_repeat_check}},
    {e::phrase_in_auto_phrase, check{&form::phrase_in_auto_phrase_check}},
    {e::delete_duplicate_char, check{&form::delete_duplicate_char_check}},
    {e::slash_output, check{&form::slash_output_check}},
    {e::alarm, check{&form::alarm_check}},
    {e::quick_english, check{&form::quick_english_check}},
    {e::operation_hint, check{&form::operation_hint_check}},
    {e::capital_english, check{&form::capital_english_check}},
    {e::background_image, check{&form::background_image_check}},
    {e::network_mode, check{&form::network_mode_check}},
    {e::auto_phrase_save, check{&form::auto_phrase_save_check}},
    {e::hide_status_bar, check{&form::hide_status_at_start_check}},
    {e::clear_empty_full_code, check{&form::clear_empty_full_code_check}},
    {e::existing_phrase_hint, check{&form::existing_phrase_hint_check}},
    {e::disable_ctrl_combos, check{&form::disable_ctrl_combos_check}},
    {e::joint_search, check{&form::code_pinyin_search_check}},
    {e::delete_key_ctrl, check{&form::delete_key_ctrl_check}},
    {e::semicolon_select, check{&form::semicolon_quote_check}},
    {e::width_toggle_key, check{&form::width_toggle_key_check}},
    {e::lshift_select, check{&form::shift_keys_check}},
    {e::background_colour, panel_background{&form::preview_inner_panel}},
    {e::border_colour, panel_background{&form::preview_frame_panel}},
    {e::text_colour, label_text_colour{&form::text_colour_label}},
    {e::hint_code_colour, label_text_colour{&form::hint_code_colour_label}},
    {e::auto_phrase_colour, label_text_colour{&form::auto_phrase_colour_label}},
    // The input method draws automatic phrases on the candidate window's own
    // background, so this key always repeats that colour and is never read.
    {e::auto_phrase_background_colour, panel_background{&form::preview_inner_panel}},
}};

constexpr std::array<setting, SETTING_COUNT> keys_of(const std::array<setting_binding, SETTING_COUNT>& bindings) {
  std::array<setting, SETTING_COUNT> keys{};
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = bindings[i].key;
  return keys;
}

constexpr std::array<setting, SETTING_COUNT> SAVE_ORDER = keys_of(BINDINGS);

// The texts first, then the hotkey, then the switches and choices.
constexpr std::array<setting, LOADED_BEFORE_SKINS> LOAD_ORDER = {{
    e::search_total,          e::background_colour,     e::border_colour,
    e::text_colour,           e::hint_code_colour,      e::auto_phrase_colour,
    e::candidate_font_size,   e::candidate_count,       e::speaker_tone,
    e::auto_phrase_max_length, e::hide_status_key,      e::code_hint,
    e::candidate_style,       e::enter_role,            e::shift_switch,
    e::ctrl_switch,           e::charset,               e::status_autoplace,
    e::temp_pinyin,           e::follow_cursor,         e::quick_input,
    e::auto_frequency,        e::auto_phrase,           e::forced_speaker_alarm,
    e::disable_z_repeat,      e::pinyin_phrase_search,  e::quick_command,
    e::operation_hint,        e::phrase_in_auto_phrase, e::delete_duplicate_char,
    e::phrases_at_full_code,  e::slash_output,          e::alarm,
    e::quick_english,         e::capital_english,       e::background_image,
    e::network_mode,          e::hide_status_bar,       e::auto_phrase_save,
    e::clear_empty_full_code, e::existing_phrase_hint,  e::disable_ctrl_combos,
    e::joint_search,          e::width_toggle_key,      e::semicolon_select,
    e::delete_key_ctrl,       e::lshift_select,         e::comma_period_role,
}};

// A key missing from a table, or listed twice, would silently never be
// loaded or saved; the tables are checked while compiling.
template <size_t N>
constexpr bool each_once(const std::array<setting, N>& keys, setting left_out_1 = setting::count,
                         setting left_out_2 = setting::count) {
  for (int key = 0; key < SETTING_COUNT; ++key) {
    int seen = 0;
    for (setting listed : keys) seen += int(listed) == key;
    const bool left_out = key == int(left_out_1) || key == int(left_out_2);
    if (seen != (left_out ? 0 : 1)) return false;
  }
  return true;
}

static_assert(each_once(SAVE_ORDER), "every key is saved once");
static_assert(each_once(LOAD_ORDER, e::skin_name, e::auto_phrase_background_colour),
              "every key but the skin and the phrase background is loaded once before the skins");

const control_binding& binding_of(setting key) {
  for (const setting_binding& binding : BINDINGS)
    if (binding.key == key) return binding.control;
  return BINDINGS.front().control;  // not reached: every key has a row
}

}  // namespace

const std::array<setting, SETTING_COUNT>& save_order() { return SAVE_ORDER; }

const std::array<setting, LOADED_BEFORE_SKINS>& load_order() { return LOAD_ORDER; }

void load_setting(settings_form& f, setting key, const ini_document& document) {
  const stored_value stored{document, key_of(key)};
  std::visit([&](const auto& control) { control.load(f, stored); }, binding_of(key));
}

std::string saved_text(const settings_form& f, setting key) {
  return std::visit([&](const auto& control) { return control.text(f, key_of(key)); }, binding_of(key));
}

}  // namespace sy
