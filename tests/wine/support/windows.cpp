/*
 * Reads and drives windows for tests: their texts through the wide or ANSI API, class names,
 * owning processes and descendants. It also provides a recording window of this thread, message
 * pumps, synthetic Alt+F4 input, a DPI-change message and a window that takes the foreground.
 * Texts read through the wide API come back as GBK. type_alt_f4_to waits for the target to come
 * forward before it calls SendInput. The cross-process variant adds an F4 key-state check and a
 * WM_NULL round trip to the window's thread.
 */
#include "tests/wine/support/windows.h"

#include "common/win/gbk_text.h"

namespace sy_test {

std::string window_text(HWND window) {
  wchar_t text[1024] = {};
  // Texts longer than 1023 characters are cut; the zeroed buffer makes a failed read an empty
  // string.
  GetWindowTextW(window, text, 1024);
  return sy::gbk_from_wide(text);
}

std::string ansi_window_text(HWND window) {
  char text[1024] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

std::string class_of(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

DWORD process_of(HWND window) {
  DWORD id = 0;
  GetWindowThreadProcessId(window, &id);
  return id;
}

std::vector<HWND> children_of(HWND parent) {
  std::vector<HWND> children;
  // The vector travels through LPARAM; the capture-less lambda converts to the callback pointer,
  // and returning TRUE continues over all descendants.
  EnumChildWindows(
      parent,
      [](HWND window, LPARAM data) CALLBACK -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&children));
  return children;
}

HWND create_window_of_class(const char* class_name, WNDPROC procedure, DWORD style) {
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = class_name;
  RegisterClassA(&window_class);  // fails harmlessly when already registered
  return CreateWindowExA(0, class_name, "", style, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

bool pump_messages() {
  bool quit = false;
  MSG message;
  // WM_QUIT is removed but not dispatched, and the loop goes on draining what is still queued.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      quit = true;
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return quit;
}

bool type_alt_f4_to(HWND window) {
  SetForegroundWindow(window);
  // Polls every 20 ms; once 5000 ms have passed without the window in front, no key is sent.
  for (int waited = 0; GetForegroundWindow() != window; waited += 20) {
    if (waited >= 5000) return false;
    Sleep(20);
  }
  INPUT keys[4] = {};
  // Alt down, F4 down, F4 up, Alt up: the first two entries have no flags and the last two
  // KEYEVENTF_KEYUP, so F4 is pressed while Alt is held.
  const WORD codes[4] = {VK_MENU, VK_F4, VK_F4, VK_MENU};
  for (int i = 0; i < 4; ++i) {
    keys[i].type = INPUT_KEYBOARD;
    keys[i].ki.wVk = codes[i];
    keys[i].ki.dwFlags = i < 2 ? 0 : KEYEVENTF_KEYUP;
  }
  return SendInput(4, keys, sizeof(INPUT)) == 4;
}

bool type_alt_f4_and_wait_until_taken(HWND window, DWORD timeout_ms) {
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  // A window of this thread is refused, since the WM_NULL round trip needs another thread to
  // answer; a window that is gone gives thread 0.
  if (thread == 0 || thread == GetCurrentThreadId()) return false;
  // The low bit of GetAsyncKeyState reports a press since the previous call, so this call resets
  // it and the next one shows whether the synthetic F4 was taken.
  GetAsyncKeyState(VK_F4);  // clears "pressed since the last call"
  if (!type_alt_f4_to(window) || !(GetAsyncKeyState(VK_F4) & 1)) return false;
  // The keys are in the window's queue; a round trip shows its thread runs.
  DWORD_PTR result = 0;
  // Nonzero only when the window's thread handled WM_NULL within the time-out; SMTO_ABORTIFHUNG
  // gives up early on a thread the system considers hung.
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeout_ms, &result) != 0;
}

bool running_under_wine() {
  // Only Wine's ntdll exports wine_get_version, so finding it tells Wine from Windows.
  return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

testing::AssertionResult tracking_size_is_fixed(HWND window) {
  RECT outer{};
  GetWindowRect(window, &outer);
  const LONG width = outer.right - outer.left, height = outer.bottom - outer.top;
  MINMAXINFO limits{};
  // The message goes straight to the window procedure with a zeroed MINMAXINFO, so a procedure
  // that fills in nothing fails the check unless the window measures 0x0.
  SendMessageA(window, WM_GETMINMAXINFO, 0, LPARAM(&limits));
  if (limits.ptMinTrackSize.x == width && limits.ptMaxTrackSize.x == width && limits.ptMinTrackSize.y == height &&
      limits.ptMaxTrackSize.y == height)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "outer size " << width << "x" << height << ", tracking sizes from "
                                     << limits.ptMinTrackSize.x << "x" << limits.ptMinTrackSize.y << " to "
                                     << limits.ptMaxTrackSize.x << "x" << limits.ptMaxTrackSize.y;
}

}  // namespace sy_test

namespace sy_test {

int display_dpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

void send_dpi_change(HWND window, int from, int to) {
  RECT r{};
  GetWindowRect(window, &r);
  // Keeps the top-left corner and scales width and height by to/from, with MulDiv rounding: a
  // 300x200 window going from 96 to 144 DPI gets 450x300.
  RECT suggested{r.left, r.top, r.left + MulDiv(r.right - r.left, to, from), r.top + MulDiv(r.bottom - r.top, to, from)};
  // Both halves of wParam carry the new DPI, for X and for Y.
  SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(to, to), LPARAM(&suggested));
}

void pump_messages_for_ms(DWORD ms) {
  const DWORD end = GetTickCount() + ms;
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    // The unsigned subtraction keeps the deadline right even across a GetTickCount wrap.
    const LONG left = static_cast<LONG>(end - GetTickCount());
    if (left <= 0) return;
    // Sleeps until a message or input arrives or the rest of the time passes, then drains the
    // queue again.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
  }
}

window_in_front::window_in_front() {
  // Created topmost, so it rises above other processes' windows while it seeks the foreground.
  window_ = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "front", WS_POPUP | WS_VISIBLE, 0, 0, 80, 40, nullptr, nullptr,
                            nullptr, nullptr);
  if (!window_) return;
  // The display's focus events may take the front away once more at first.
  for (int tries = 0; tries < 40 && GetForegroundWindow() != window_; ++tries) {
    SetForegroundWindow(window_);
    pump_messages_for_ms(50);
  }
  in_front_ = GetForegroundWindow() == window_;
  // In front, but not above what comes to the front next.
  SetWindowPos(window_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

window_in_front::~window_in_front() {
  if (window_) DestroyWindow(window_);
}

}  // namespace sy_test
