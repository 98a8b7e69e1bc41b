#include "common/settings_save_plan.h"

namespace sy {

namespace {

// The multi-line candidate window shows more entries at once, so the input
// method's counts and its full-code rule are set to suit the style whenever
// the user moves to or away from it; the two count fields are not consulted.
constexpr int MULTI_LINE_STYLE = 2;

struct style_defaults {
  const char* search_total;
  const char* candidate_count;
  const char* phrases_at_full_code;
};

const style_defaults* defaults_for_style_change(int loaded_style, int chosen_style) {
  static constexpr style_defaults LEAVING{"5", "3", "1"};
  static constexpr style_defaults ENTERING{"9", "6", "0"};
  if (loaded_style == MULTI_LINE_STYLE && chosen_style != MULTI_LINE_STYLE) return &LEAVING;
  if (loaded_style != MULTI_LINE_STYLE && chosen_style == MULTI_LINE_STYLE) return &ENTERING;
  return nullptr;
}

size_t at(setting key) { return static_cast<size_t>(key); }

}  // namespace

settings_save_plan plan_settings_save(const setting_texts& shown_at_start, const setting_texts& shown_now,
                                      int loaded_style, int chosen_style, bool file_changed_meanwhile) {
  settings_save_plan plan;
  plan.texts = shown_now;
  for (size_t i = 0; i < plan.written.size(); ++i)
    plan.written[i] = !file_changed_meanwhile || shown_now[i] != shown_at_start[i];

  // The style's counts come with the style change itself, whatever the two
  // fields and the check box show, and even where they equal what was shown.
  if (const style_defaults* defaults = defaults_for_style_change(loaded_style, chosen_style)) {
    plan.texts[at(setting::search_total)] = defaults->search_total;
    plan.texts[at(setting::candidate_count)] = defaults->candidate_count;
    plan.texts[at(setting::phrases_at_full_code)] = defaults->phrases_at_full_code;
    plan.written[at(setting::search_total)] = true;
    plan.written[at(setting::candidate_count)] = true;
    plan.written[at(setting::phrases_at_full_code)] = true;
  }

  // The input method draws automatic phrases on the candidate window's own
  // background: the two keys go together.
  plan.written[at(setting::auto_phrase_background_colour)] = plan.written[at(setting::background_colour)];
  return plan;
}

}  // namespace sy
