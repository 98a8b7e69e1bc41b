#include "common/reload.h"

namespace sy {

std::vector<int> reload_codes_for(std::string_view file_argument) {
  static constexpr struct {
    std::string_view name;
    int code;
  } FILES[] = {
      {"shuoyun.usr", RELOAD_USER_TABLE},
      {"shuoyun.ini", RELOAD_SETTINGS},
      {"quick.mb", RELOAD_QUICK_PHRASES},
  };
  std::vector<int> codes;
  for (const auto& file : FILES)
    if (file_argument.find(file.name) != std::string_view::npos) codes.push_back(file.code);
  return codes;
}

namespace {

reload_outcome send_settings_reload(window_system& ws, window_handle window) {
  return ws.send_reload(window, RELOAD_SETTINGS) ? reload_outcome::answered : reload_outcome::not_answered;
}

}  // namespace

reload_outcome notify_settings_reload(window_system& ws, int32_t command_line_window) {
  // Only a handle that names a window is used; a stale or made-up one falls
  // back to the lookup by class, which finds a restarted input method too.
  if (ws.is_window(command_line_window)) return send_settings_reload(ws, command_line_window);
  if (const window_handle window = ws.find_input_method_window()) return send_settings_reload(ws, window);
  return reload_outcome::nothing_sent;
}

reload_outcome notify_file_reload(window_system& ws, std::string_view file_argument) {
  const window_handle window = ws.find_input_method_window();
  if (window == 0) return reload_outcome::nothing_sent;
  reload_outcome outcome = reload_outcome::nothing_sent;
  for (const int code : reload_codes_for(file_argument)) {
    if (!ws.send_reload(window, code)) return reload_outcome::not_answered;
    outcome = reload_outcome::answered;
  }
  return outcome;
}

}  // namespace sy
