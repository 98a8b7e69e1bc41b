#pragma once
// Which control holds each key of shuoyun.ini and how the key's text moves
// between the file and that control. One row per key, in the order in which
// the keys are saved; the key's section, name, kind and default come from the
// store's schema. No other code reads or writes a key.

#include "common/ini_document.h"
#include "common/schema.h"
#include "settings/settings_form.h"

#include <array>
#include <string>

namespace sy {

// All keys, in save order.
const std::array<setting, SETTING_COUNT>& save_order();

// Loading reads the keys in a different order from saving; "自动词组背景色"
// is never read, and the skin list is filled after the alarm rule has acted.
inline constexpr int LOADED_BEFORE_SKINS = SETTING_COUNT - 2;
const std::array<setting, LOADED_BEFORE_SKINS>& load_order();

// Puts the key's value from the document into its control.
void load_setting(settings_form& form, setting key, const ini_document& document);
// The text that the key's control gives for the file.
std::string saved_text(const settings_form& form, setting key);

}  // namespace sy
