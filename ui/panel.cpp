// Panels: plain containers of this layer's own window class. A panel fills
// itself with its background colour (its own, else its parents'), lets its
// top-level window paint on it, and passes its children's notifications on.

#include "ui/controls.h"
#include "ui/layer_internal.h"

namespace sy {

namespace {

constexpr wchar_t PANEL_CLASS[] = L"sy_panel";

LRESULT CALLBACK panel_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  bool handled = false;
  const LRESULT passed = pass_to_top_window(window, message, wparam, lparam, handled);
  if (handled) return passed;
  switch (message) {
    case WM_ERASEBKGND:
      fill_background(window, reinterpret_cast<HDC>(wparam));
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(window, &paint);
      SendMessageW(GetAncestor(window, GA_ROOT), CONTROL_PAINT, WPARAM(dc), LPARAM(window));
      EndPaint(window, &paint);
      return 0;
    }
    case WM_NCDESTROY:
      remove_layer_properties(window);
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void register_panel_class() {
  static const bool registered = [] {
    WNDCLASSW panel_class{};
    panel_class.lpfnWndProc = panel_procedure;
    panel_class.hInstance = GetModuleHandleW(nullptr);
    panel_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    panel_class.lpszClassName = PANEL_CLASS;
    return RegisterClassW(&panel_class) != 0;
  }();
  (void)registered;
}

}  // namespace

HWND create_panel(HWND parent, const placing& p, DWORD style) {
  register_panel_class();
  return create_placed(parent, PANEL_CLASS, L"", WS_CLIPCHILDREN | WS_CLIPSIBLINGS | style, WS_EX_CONTROLPARENT, p);
}

panel panel::create(HWND parent, int x, int y, int width, int height, bool raised) {
  return panel(create_panel(parent, {x, y, width, height}, WS_VISIBLE | (raised ? WS_DLGFRAME : 0)));
}

}  // namespace sy
