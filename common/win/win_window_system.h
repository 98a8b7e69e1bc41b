#pragma once
// The reload notification's window operations on real Windows.

#include "common/reload.h"

namespace sy {

// How long a reload message waits for the input method's answer. Reading a
// table takes it well under a second; an input method that has not answered
// after this is not going to, and the user is not kept waiting for it.
inline constexpr unsigned RELOAD_REPLY_TIMEOUT_MS = 5000;

class win_window_system : public window_system {
 public:
  bool is_window(window_handle window) override;
  window_handle find_input_method_window() override;
  bool send_reload(window_handle window, int code) override;
};

}  // namespace sy
