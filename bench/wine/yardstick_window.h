#pragma once
// What the two yardsticks of the dialog's start-up share: the dialog's font,
// and a top-level window whose WM_CLOSE ends the program's message loop.

#include <windows.h>

namespace sy_bench {

// The screen's DPI, which the dialog takes too.
inline int screen_dpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// 宋体 of a 12-pixel cell at 96 DPI, scaled to the display: the dialog's face.
inline HFONT dialog_font(int dpi) {
  LOGFONTW font_spec{};
  font_spec.lfHeight = MulDiv(12, dpi, 96);
  font_spec.lfCharSet = DEFAULT_CHARSET;
  lstrcpyW(font_spec.lfFaceName, L"\x5b8b\x4f53");
  return CreateFontIndirectW(&font_spec);
}

inline LRESULT CALLBACK closing_ends_loop(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// Shows `window` and runs the message loop until WM_CLOSE; then destroys it.
inline void show_until_closed(HWND window) {
  ShowWindow(window, SW_SHOW);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  DestroyWindow(window);
}

}  // namespace sy_bench
