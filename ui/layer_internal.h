#pragma once
// Pieces the layer's own files share; forms do not need them.

#include <windows.h>

namespace sy {

// The font of the top-level window that `window` belongs to: every control
// takes it when it is created.
HFONT window_font(HWND window);

// Passes the container's WM_COMMAND, WM_NOTIFY and WM_CTLCOLOR* messages on
// to its top-level window, and has it fill its own background.
void forward_to_top_window(HWND container);
// Fills the client area with the window's background colour (its own, else its parents').
void fill_background(HWND window, HDC dc);
// Removes the layer's window properties when the window is destroyed.
void watch_for_destruction(HWND window);

// What a container passes on; `handled` is false for any other message.
LRESULT pass_to_top_window(HWND container, UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
// The layer's window properties, removed before a window goes.
void remove_layer_properties(HWND window);

// Display scale. Forms give every position and size as at 96 DPI; the layer
// keeps those figures on each control and places the control at the DPI of
// its top-level window, so the same figures serve again when the DPI changes.

// Sent to a top-level window of the layer: the result is its DPI.
inline constexpr UINT LAYER_GET_DPI = WM_APP + 3;
// The DPI of the top-level window that `window` belongs to; 96 outside the layer.
int layout_dpi(HWND window);
inline int scale_to_dpi(int value, int dpi) { return MulDiv(value, dpi, 96); }

// How a control's size follows from its 96-DPI figures and its font.
enum class size_rule {
  fixed,        // width x height, scaled
  check_box,    // caption's width + 24 by 22
  label,        // caption's size + 1 each way
  number_edit,  // width by text height + 6
  drop_down,    // width by closed height (the opened list is sized on opening)
  fill_parent,  // the parent's whole client area
  tab_page,     // the display area of its tab control, placed by that control
};
// Records the control's 96-DPI figures and places it at its window's DPI.
void place(HWND control, int x, int y, int width, int height, size_rule rule);
// Changes only the recorded position, or only the recorded size, and places the control anew.
void place_at(HWND control, int x, int y);
void place_sized(HWND control, int width, int height);
// Forgets the recorded figures; part of remove_layer_properties.
void remove_place(HWND control);
// The recorded 96-DPI position and size; false when the layer has placed nothing there.
bool recorded_place(HWND control, RECT& place);
// Every page of a tab control covers the control's display area.
void place_tab_pages(HWND tabs);
// After the top-level window's DPI changed: gives every descendant that had
// the window's old font the new one, and places every control the layer
// placed from its recorded figures, parents before their children.
void lay_out_again(HWND top, HFONT old_font, HFONT new_font);

}  // namespace sy
