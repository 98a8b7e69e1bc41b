/*
 * Shared helpers for the settings window tests. They point the product's registry value at a
 * temporary install, pump messages for a span of time, build the dialog from a command line, and
 * post mouse clicks.
 */
#include "common/win/gbk_text.h"
#include "tests/wine/settings_window/test_support.h"

#include <gtest/gtest.h>

namespace sy_test {

temp_install::temp_install() { set_product_value("系统目录", directory()); }

// Runs until `ms` have passed, waiting at most 10 ms for new input on each round. It tells whether
// any pump met a quit message.
bool pump_messages_for(DWORD ms) {
  bool quit = false;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    quit |= pump_messages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return quit;
}

std::unique_ptr<sy::settings_form> build_dialog(const std::string& arguments) {
  // "shuoyun.opt " puts the program name first, as in a real command line.
  auto form = sy::build_settings_window(sy::wide_from_gbk("shuoyun.opt " + arguments));
  pump_messages();
  return form;
}

RECT rect_in_parent(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  POINT origin{0, 0};
  ClientToScreen(GetParent(window), &origin);
  // Shifts the screen rectangle by the parent's client origin, giving coordinates within the
  // parent's client area.
  OffsetRect(&r, -origin.x, -origin.y);
  return r;
}

void show_now(const sy::settings_form& form) {
  ShowWindow(form.settings_window.handle(), SW_SHOWNOACTIVATE);
  RedrawWindow(form.settings_window.handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  pump_messages();
}

void click_at(HWND window, int x, int y) {
  // Both presses are posted before the pump, so the whole click is handled before returning.
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  pump_messages();
}

void click(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  click_at(window, client.right / 2, client.bottom / 2);
}

}  // namespace sy_test
