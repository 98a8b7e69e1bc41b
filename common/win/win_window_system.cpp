#include "common/win/win_window_system.h"

#include "common/win/gbk_text.h"

#include <windows.h>

namespace sy {

namespace {

// The command line carries a handle as a signed 32-bit number, which arrives
// here sign-extended. Window handles keep only 32 significant bits even in
// 64-bit processes and Windows sign-extends them too, so the number names the
// same window in a process of either width.
HWND to_hwnd(window_handle window) { return reinterpret_cast<HWND>(window); }

}  // namespace

bool win_window_system::is_window(window_handle window) { return window != 0 && IsWindow(to_hwnd(window)); }

window_handle win_window_system::find_input_method_window() {
  return reinterpret_cast<window_handle>(FindWindowW(wide_from_gbk(INPUT_METHOD_WINDOW_CLASS).c_str(), nullptr));
}

bool win_window_system::send_reload(window_handle window, int code) {
  // The input method reads the file while it handles the message, and the
  // caller waits for that, up to the bound. SMTO_NORMAL keeps this thread
  // answering what other windows send it meanwhile, so an input method that
  // sends back to us while it handles ours cannot deadlock with us; input
  // waits in the queue, so the user cannot start anything else. An input
  // method the system already knows as hung is not waited for at all. The
  // window procedure's result says nothing.
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(to_hwnd(window), RELOAD_MESSAGE, static_cast<WPARAM>(code), 0,
                             SMTO_NORMAL | SMTO_ABORTIFHUNG, RELOAD_REPLY_TIMEOUT_MS, &result) != 0;
}

}  // namespace sy
