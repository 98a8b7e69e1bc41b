// One subclass procedure for the few standard controls that need a message
// of their own: containers that pass their children's notifications on and
// fill their background (group boxes), and controls that report mouse
// movement (hinted controls). Which of these a control needs is a set of
// flags, which are both the subclass's id and its reference data, so no
// message costs a lookup; a control with two needs has two subclasses.
// No other control is subclassed: placing and colours need no message.

#include "ui/controls.h"
#include "ui/layer_internal.h"

namespace sy {

namespace {

constexpr DWORD_PTR FORWARD = 1;
constexpr DWORD_PTR MOUSE_MOVE = 2;
constexpr DWORD_PTR FILL_BACKGROUND = 4;

LRESULT CALLBACK layer_subclass(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                DWORD_PTR flags) {
  if (flags & FORWARD) {
    bool handled = false;
    const LRESULT result = pass_to_top_window(window, message, wparam, lparam, handled);
    if (handled) return result;
  }
  if (message == WM_ERASEBKGND && (flags & FILL_BACKGROUND)) {
    fill_background(window, reinterpret_cast<HDC>(wparam));
    return 1;
  }
  if (message == WM_MOUSEMOVE && (flags & MOUSE_MOVE)) {
    SendMessageW(GetAncestor(window, GA_ROOT), CONTROL_MOUSE_MOVE, 0, LPARAM(window));
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(window, layer_subclass, id);
  return DefSubclassProc(window, message, wparam, lparam);
}

// Installing the same flags again only replaces that subclass.
void add_flags(HWND window, DWORD_PTR flags) { SetWindowSubclass(window, layer_subclass, flags, flags); }

}  // namespace

LRESULT pass_to_top_window(HWND container, UINT message, WPARAM wparam, LPARAM lparam, bool& handled) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
      handled = true;
      return SendMessageW(GetAncestor(container, GA_ROOT), message, wparam, lparam);
  }
  handled = false;
  return 0;
}

void remove_layer_properties(HWND window) {
  RemovePropW(window, BACKGROUND_PROPERTY);
  RemovePropW(window, TEXT_COLOUR_PROPERTY);
}

void fill_background(HWND window, HDC dc) {
  RECT client{};
  GetClientRect(window, &client);
  SetDCBrushColor(dc, coloured_control(window).background_colour());
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// A group box draws only its frame and caption; what lies inside is its to fill,
// as the panel beneath clips its children.
void forward_to_top_window(HWND container) { add_flags(container, FORWARD | FILL_BACKGROUND); }
void hook_mouse_move(HWND control) { add_flags(control, MOUSE_MOVE); }

}  // namespace sy
