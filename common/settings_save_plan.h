#pragma once
// Which keys "确认" writes into shuoyun.ini, and with what text.
//
// While the dialog is open another program (the editor, a second copy of the
// dialog, the input method) may change the file. Writing every key then would
// silently undo those changes, so when the file changed since the dialog read
// it, only the keys whose controls the user changed are written, together
// with the keys that go with them; every other key keeps what the file now
// holds. When the file is as the dialog read it, every key is written.

#include "common/schema.h"

#include <array>
#include <string>

namespace sy {

// One text per key, indexed by setting.
using setting_texts = std::array<std::string, SETTING_COUNT>;

struct settings_save_plan {
  setting_texts texts;                      // the text each key gets
  std::array<bool, SETTING_COUNT> written{};  // whether the key is written at all
};

// shown_at_start: what the controls gave right after start-up, before the
// user could act; shown_now: what they give now. loaded_style and
// chosen_style are the candidate-window style indexes then and now (-1 for
// none). file_changed_meanwhile: the file holds other settings than the
// dialog read.
settings_save_plan plan_settings_save(const setting_texts& shown_at_start, const setting_texts& shown_now,
                                      int loaded_style, int chosen_style, bool file_changed_meanwhile);

}  // namespace sy
