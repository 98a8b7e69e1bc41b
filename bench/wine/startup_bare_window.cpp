// The yardstick of the settings dialog's start-up: a bare window with a given
// number of child windows and nothing else. It builds them the plainest way
// there is (check boxes created at their places, at the display's scale, in
// the window's font), shows the window and runs its message loop until
// WM_CLOSE. Started by startup_bench_driver; not part of the tests.
// With "common-controls" after the count it first loads the common controls
// library and registers its classes, as the dialog must for its tab and
// tooltip controls: the bare window that pays the dialog's library price.
// Usage: startup_bare_window <children> [common-controls]
#include "bench/wine/yardstick_window.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int) {
  const int children = std::max(1, _wtoi(arguments));
  // Loaded by name, not imported: the plain yardstick must not load it.
  if (wcsstr(arguments, L"common-controls")) {
    const HMODULE library = LoadLibraryW(L"comctl32.dll");
    const FARPROC found = library ? GetProcAddress(library, "InitCommonControlsEx") : nullptr;
    const auto init = reinterpret_cast<BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*)>(reinterpret_cast<void*>(found));
    const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES | ICC_TAB_CLASSES};
    if (!init || !init(&classes)) return 2;
  }
  const int dpi = sy_bench::screen_dpi();
  const auto s = [dpi](int value) { return MulDiv(value, dpi, 96); };

  WNDCLASSW window_class{};
  window_class.lpfnWndProc = sy_bench::closing_ends_loop;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = L"sy_bare_window";
  RegisterClassW(&window_class);
  HWND window = CreateWindowExW(0, L"sy_bare_window", L"bare window", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                                s(430), s(400), nullptr, nullptr, instance, nullptr);
  HFONT font = sy_bench::dialog_font(dpi);
  // Ten to a column, like the dialog's pages: every child visible.
  for (int i = 0; i < children; ++i) {
    HWND child = CreateWindowExW(0, L"BUTTON", L"\x9009\x9879", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX,
                                 s(4 + (i / 10) * 42), s(4 + (i % 10) * 36), s(40), s(22), window, nullptr, instance,
                                 nullptr);
    SendMessageW(child, WM_SETFONT, WPARAM(font), FALSE);
  }
  sy_bench::show_until_closed(window);
  DeleteObject(font);
  return 0;
}
