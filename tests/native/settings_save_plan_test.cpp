/*
 * Tests plan_settings_save, which takes the texts shown at start-up, the texts the controls give
 * now, the candidate style loaded and chosen, and whether another program changed the file, and
 * decides which keys to write and with what text. Each case copies start_texts, overwrites the
 * keys the user changed, runs the planner and compares the written keys in key order. With the
 * file changed elsewhere, only the user's changes and the keys they bring are written; with it
 * unchanged, every key is written.
 */
#include "common/settings_save_plan.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <utility>
#include <vector>

namespace sy {
// Failures name the key by its number rather than as a raw byte.
void PrintTo(setting key, std::ostream* out) { *out << "key " << int(key); }
}  // namespace sy

namespace {

using sy::setting;

using key_text = std::pair<setting, std::string>;

// Every key's text as the dialog showed it after start-up: distinct texts,
// so that a key written with the wrong text shows.
sy::setting_texts start_texts() {
  sy::setting_texts texts;
  for (int i = 0; i < sy::SETTING_COUNT; ++i) texts[size_t(i)] = "start " + std::to_string(i);
  // The style starts as "1", matching the loaded style 1 that most rows pass.
  texts[size_t(setting::candidate_style)] = "1";
  return texts;
}

// The keys a plan writes, with their texts, in key order.
std::vector<key_text> written(const sy::settings_save_plan& plan) {
  std::vector<key_text> keys;
  // Walking keys from 0 upward yields key order, which the expected lists follow; each text comes
  // from the plan, so a forced text such as candidate_count "6" shows rather than what the control
  // held.
  for (int i = 0; i < sy::SETTING_COUNT; ++i)
    if (plan.written[size_t(i)]) keys.emplace_back(setting(i), plan.texts[size_t(i)]);
  return keys;
}

TEST(settings_save_plan, writes_what_the_user_changed_and_what_goes_with_it) {
  struct row {
    const char* name;
    bool file_changed;
    std::vector<key_text> user_changes;  // texts the controls give now, differing from the start
    // -1 stands for no style loaded, as in the row "from no style".
    int loaded_style;
    int chosen_style;
    std::vector<key_text> expected;  // in key order
  } rows[] = {
      {"others changed the file, the user nothing", true, {}, 1, 1, {}},
      {"one switch", true, {{setting::follow_cursor, "1"}}, 1, 1, {{setting::follow_cursor, "1"}}},
      {"changed and changed back", true, {{setting::follow_cursor, "start 12"}}, 1, 1, {}},
      {"two keys of two sections",
       true,
       {{setting::hide_status_key, "09"}, {setting::auto_frequency, "1"}},
       1,
       1,
       {{setting::hide_status_key, "09"}, {setting::auto_frequency, "1"}}},
      {"the background brings the phrase background",
       true,
       {{setting::background_colour, "255,255,255"}, {setting::auto_phrase_background_colour, "255,255,255"}},
       1,
       1,
       {{setting::background_colour, "255,255,255"}, {setting::auto_phrase_background_colour, "255,255,255"}}},
      {"the border alone", true, {{setting::border_colour, "01,02,03"}}, 1, 1, {{setting::border_colour, "01,02,03"}}},
      {"to the multi-line style: its counts, whatever the fields show",
       true,
       {{setting::candidate_style, "2"}, {setting::candidate_count, "8"}},
       1,
       2,
       {{setting::phrases_at_full_code, "0"},
        {setting::search_total, "9"},
        {setting::candidate_count, "6"},
        {setting::candidate_style, "2"}}},
      {"away from the multi-line style, the check box ticked too",
       true,
       {{setting::candidate_style, "0"}, {setting::phrases_at_full_code, "0"}},
       2,
       0,
       {{setting::phrases_at_full_code, "1"},
        {setting::search_total, "5"},
        {setting::candidate_count, "3"},
        {setting::candidate_style, "0"}}},
      {"from no style to the multi-line style",
       true,
       {{setting::candidate_style, "2"}},
       -1,
       2,
       {{setting::phrases_at_full_code, "0"},
        {setting::search_total, "9"},
        {setting::candidate_count, "6"},
        {setting::candidate_style, "2"}}},
      {"between two-line styles the fields are the user's",
       true,
       {{setting::candidate_style, "0"}, {setting::candidate_count, "8"}},
       1,
       0,
       {{setting::candidate_count, "8"}, {setting::candidate_style, "0"}}},
      {"away from the multi-line style and back", true, {}, 2, 2, {}},
  };
  // Moving to style 2 forces phrases_at_full_code "0", search_total "9" and candidate_count "6"
  // over a typed "8"; leaving it forces "1", "5" and "3". Between styles 1 and 0 the typed "8" is
  // kept.
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    sy::setting_texts now = start_texts();
    // A change back to the start text, as follow_cursor to "start 12", leaves nothing to write for
    // that key.
    for (const key_text& change : r.user_changes) now[size_t(change.first)] = change.second;
    // start_texts() is built a second time to serve as the texts shown at start-up.
    EXPECT_EQ(written(sy::plan_settings_save(start_texts(), now, r.loaded_style, r.chosen_style, r.file_changed)),
              r.expected);
  }
}

// When nobody else changed the file it is written whole, as the controls show it.
TEST(settings_save_plan, an_unchanged_file_gets_every_key) {
  sy::setting_texts now = start_texts();
  now[size_t(setting::candidate_style)] = "2";
  const sy::settings_save_plan plan = sy::plan_settings_save(start_texts(), now, 1, 2, false);
  std::vector<key_text> expected;
  for (int i = 0; i < sy::SETTING_COUNT; ++i) expected.emplace_back(setting(i), now[size_t(i)]);
  // Indexing by key works because expected holds every key in order; the move from style 1 to 2
  // still overrides these three whatever the controls show.
  expected[size_t(setting::phrases_at_full_code)].second = "0";
  expected[size_t(setting::search_total)].second = "9";
  expected[size_t(setting::candidate_count)].second = "6";
  EXPECT_EQ(written(plan), expected);
}

}  // namespace
