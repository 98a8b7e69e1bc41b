// The ground the programs and their tests stand on: the ANSI code page, GBK
// literals, and keys held through Windows.
#include "common/gbk_literal.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

// The runs as on a Chinese system expect GBK; the runs as on other systems
// name the code page they were set up for, so a run that silently fell back
// to the Chinese one is caught.
TEST(platform, ansi_code_page_is_the_one_the_run_was_set_up_for) {
  const char* expected = std::getenv("SY_EXPECTED_ACP");
  EXPECT_EQ(GetACP(), expected ? unsigned(std::strtoul(expected, nullptr, 10)) : 936u);
}

TEST(platform, gbk_literal_round_trips_through_the_system_code_page) {
  wchar_t wide[16] = {};
  const int n = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, sy::PRODUCT_NAME, -1, wide, 16);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(std::wstring(wide), L"\u6714\u4E91\u4E2D\u6587");
}

namespace {

LRESULT CALLBACK plain_window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcW(window, message, w, l);
}

void send_key(WORD vk, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  ASSERT_EQ(SendInput(1, &input, sizeof input), 1u);
}

// Gives `window` the focus and lets this thread handle what the window system
// sends back for it. Under Wine, GetCursorPos asks the X server on this
// thread's connection, whose answer comes after the focus events that the
// focus change caused; a wait of no time then lets Wine handle them.
void focus_and_settle(HWND window) {
  ASSERT_TRUE(SetForegroundWindow(window));
  ASSERT_EQ(GetForegroundWindow(), window);
  POINT cursor{};
  GetCursorPos(&cursor);
  MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

}  // namespace

// The tests press Ctrl, Shift and Alt through SendInput, which a window
// system under Wine never sees. A key held so must stay down when another
// window takes the focus, or the key it goes with comes alone (Ctrl+F as
// "f"): under Wine each window that gets the X focus makes Wine set up every
// modifier key that X does not hold, unless the display's keyboard has none
// (scripts/xvfb-display.sh).
TEST(platform, a_modifier_key_held_stays_down_when_another_window_takes_the_focus) {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = plain_window_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"sy_platform_focus_test";
  ASSERT_NE(RegisterClassW(&window_class), 0);
  HWND windows[2] = {};
  for (int i = 0; i < 2; ++i) {
    windows[i] = CreateWindowW(window_class.lpszClassName, L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40 + 240 * i, 40,
                               200, 150, nullptr, nullptr, window_class.hInstance, nullptr);
    ASSERT_NE(windows[i], nullptr);
  }
  ASSERT_NO_FATAL_FAILURE(focus_and_settle(windows[0]));
  for (WORD modifier : {VK_CONTROL, VK_SHIFT, VK_MENU}) {
    SCOPED_TRACE(modifier);
    ASSERT_NO_FATAL_FAILURE(send_key(modifier, false));
    for (HWND window : {windows[1], windows[0]}) {
      ASSERT_NO_FATAL_FAILURE(focus_and_settle(window));
      EXPECT_TRUE(GetAsyncKeyState(modifier) & 0x8000);
    }
    ASSERT_NO_FATAL_FAILURE(send_key(modifier, true));
  }
  for (HWND window : windows) DestroyWindow(window);
  UnregisterClassW(window_class.lpszClassName, window_class.hInstance);
}
