// One subclass procedure for the few standard controls that need a message
// of their own: containers that pass their children's notifications on and
// fill their background (group boxes), and controls that report mouse
// movement (hinted controls). No other control is subclassed: placing and
// colours need no message.
//
// The subclass is the layer's own rather than the common controls' chain:
// that chain finds its records in a window property on every message, a
// round trip to the window server under Wine for each of the many messages a
// control gets while the dialog starts. Here the procedure the control had
// before and the control's needs sit in a table of the thread's own, found
// without leaving the process. Subclasses that others add later (a tooltip
// watching the control) chain on top of this one as usual.

#include "ui/controls.h"
#include "ui/layer_internal.h"

#include <vector>

namespace sy {

namespace {

constexpr unsigned FORWARD = 1;
constexpr unsigned MOUSE_MOVE = 2;
constexpr unsigned FILL_BACKGROUND = 4;

struct subclassed {
  HWND window;
  WNDPROC before;  // the control's procedure before ours
  unsigned needs;
};

// The controls are made, and get their messages, on the thread of their
// window: each thread keeps its own.
thread_local std::vector<subclassed> subclassed_controls;

subclassed* record_of(HWND window) {
  for (subclassed& s : subclassed_controls) {
    if (s.window == window) return &s;
  }
  return nullptr;
}

LRESULT CALLBACK layer_subclass(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const subclassed* record = record_of(window);
  if (!record) return DefWindowProcW(window, message, wparam, lparam);  // cannot happen: installed with its record
  const WNDPROC before = record->before;
  const unsigned needs = record->needs;
  if (needs & FORWARD) {
    bool handled = false;
    const LRESULT result = pass_to_top_window(window, message, wparam, lparam, handled);
    if (handled) return result;
  }
  if (message == WM_ERASEBKGND && (needs & FILL_BACKGROUND)) {
    fill_background(window, reinterpret_cast<HDC>(wparam));
    return 1;
  }
  if (message == WM_MOUSEMOVE && (needs & MOUSE_MOVE)) {
    SendMessageW(GetAncestor(window, GA_ROOT), CONTROL_MOUSE_MOVE, 0, LPARAM(window));
  }
  if (message == WM_NCDESTROY) {
    // The window goes: its record with it. Its procedure stays as it is,
    // whoever chained on top, for the last message.
    if (const subclassed* gone = record_of(window)) {
      subclassed_controls.erase(subclassed_controls.begin() + (gone - subclassed_controls.data()));
    }
  }
  return CallWindowProcW(before, window, message, wparam, lparam);
}

// A control that has our subclass already only gains the needs.
void add_needs(HWND window, unsigned needs) {
  if (subclassed* record = record_of(window)) {
    record->needs |= needs;
    return;
  }
  const auto before = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
  if (!before) return;
  subclassed_controls.push_back({window, before, needs});
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(layer_subclass));
}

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
void forward_to_top_window(HWND container) { add_needs(container, FORWARD | FILL_BACKGROUND); }
void hook_mouse_move(HWND control) { add_needs(control, MOUSE_MOVE); }

}  // namespace sy
