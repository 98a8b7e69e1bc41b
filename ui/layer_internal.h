#pragma once
// Pieces the layer's own files share; forms do not need them.

#include "common/conversions.h"

#include <windows.h>

#include <string>
#include <vector>

namespace sy {

// The font of the top-level window that `window` belongs to: every control
// takes it when it is created.
HFONT window_font(HWND window);

// Passes the container's WM_COMMAND, WM_NOTIFY and WM_CTLCOLOR* messages on
// to its top-level window, and has it fill its own background.
void forward_to_top_window(HWND container);
// Fills the client area with the window's background colour (its own, else its parents').
void fill_background(HWND window, HDC dc);

// What a container passes on; `handled` is false for any other message.
LRESULT pass_to_top_window(HWND container, UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
// The colour properties of a control outside the layer, removed before it goes.
void remove_layer_properties(HWND window);

// Display scale. Forms give every position and size as at 96 DPI; the layer
// keeps those figures for each control in its top-level window's layout
// table and places the control at that window's DPI, so the same figures
// serve again when the DPI changes.

// Sent to a top-level window of the layer: the result is its DPI.
inline constexpr UINT LAYER_GET_DPI = WM_APP + 3;
// Sent to a top-level window of the layer: the result is its layout_table*.
inline constexpr UINT LAYER_GET_LAYOUT = WM_APP + 4;
// The DPI of the top-level window that `window` belongs to; 96 outside the layer.
int layout_dpi(HWND window);
inline int scale_to_dpi(int value, int dpi) { return MulDiv(value, dpi, 96); }

// A drop-down list's closed height over the selection field that
// CB_SETITEMHEIGHT asks for: the field's margin and the frame, 6 pixels in
// the classic controls as Wine draws them. fit_drop_down starts from it and
// measures a list that lands elsewhere.
inline constexpr int LIKELY_DROP_DOWN_OFFSET = 6;

// The most rows a drop-down list shows opened; more items scroll.
inline constexpr int MOST_OPENED_ROWS = 8;
// A drop-down list's height with `rows` rows showing: its field and the rows,
// each as tall as the closed list, and the opened list's frame.
inline constexpr int opened_list_height(int closed_height, int rows) { return (rows + 1) * closed_height + 2; }

// How a control's size follows from its 96-DPI figures and its font.
enum class size_rule {
  fixed,        // width x height, scaled
  check_box,    // caption's width + 24 by 22
  label,        // caption's size + 1 each way
  number_edit,  // width by text height + 6
  drop_down,    // width by the opened height of the most rows (closed height set apart)
  fill_parent,  // the parent's whole client area
  tab_page,     // the display area of its parent, a tab control
};

// A control's figures as at 96 DPI and the rule its size follows.
struct placing {
  int x = 0, y = 0, width = 0, height = 0;
  size_rule rule = size_rule::fixed;
};

// The placings of every control the layer made or placed in one top-level
// window, in the order they were first placed, so parents come before their
// children. Kept by the window (top_window), not on the controls: a control
// is made at its place and placed again only when the DPI changes, without
// a property or a subclass of its own.
class layout_table {
 public:
  layout_table() = default;
  layout_table(const layout_table&) = delete;
  layout_table& operator=(const layout_table&) = delete;
  ~layout_table();

  // Set by the window: its DPI and the font its controls share.
  void set_dpi(int dpi) {
    dpi_ = dpi;
    drop_down_offset_ = LIKELY_DROP_DOWN_OFFSET;
  }
  int dpi() const { return dpi_; }
  void set_font(HFONT font) {
    font_ = font;
    drop_down_offset_ = LIKELY_DROP_DOWN_OFFSET;
  }
  HFONT font() const { return font_; }

  // Where a control with this placing, caption and font goes under `parent`
  // at the present DPI, in the parent's client pixels.
  RECT rect_for(HWND parent, const placing& p, const std::wstring& caption, HFONT font);
  // Records the placing (anew, or in place of the control's earlier one).
  void record(HWND control, const placing& p);
  // The recorded placing; null when the layer has placed nothing there.
  const placing* find(HWND control) const;
  // Every recorded control that still exists, in the order first placed.
  std::vector<HWND> controls() const;
  // Places the control from its recorded placing at the present DPI.
  void apply(HWND control);
  // A drop-down list's closed height, as fit_drop_down below, with the
  // offset that the window's lists share.
  void fit_drop_down(HWND list, int closed_height);
  // After the DPI changed: gives every descendant of `top` that had the old
  // font the new one, then places every recorded control anew, parents first.
  void lay_out_again(HWND top, HFONT old_font, HFONT new_font);

 private:
  struct row {
    HWND window;
    placing figures;
  };
  row* find_row(HWND control);
  void place_row(const row& r);
  SIZE text_extent(const std::wstring& text, HFONT font, int* cell_height);

  std::vector<row> rows_;
  int dpi_ = 96;
  HFONT font_ = nullptr;
  HDC measuring_dc_ = nullptr;  // made on first use; text is measured in the control's font
  int drop_down_offset_ = LIKELY_DROP_DOWN_OFFSET;
};

// The layout table of the top-level window that `window` belongs to; null outside the layer.
layout_table* layout_of(HWND window);

// Sent to a top-level window of the layer: the result is its colour_table*.
inline constexpr UINT LAYER_GET_COLOURS = WM_APP + 5;

// The own background and text colours of the controls in one top-level
// window that have them (labels, panels), kept by the window: a control
// painting asks for its colours and its parents' on every paint, which
// window properties would answer only by a round trip to the window server
// each under Wine.
class colour_table {
 public:
  enum class kind { background, text };
  void set(HWND control, kind k, colour_ref colour);
  // False when the control has no colour of this kind of its own.
  bool find(HWND control, kind k, colour_ref& colour) const;

 private:
  struct row {
    HWND window;
    kind k;
    colour_ref colour;
  };
  std::vector<row> rows_;
};

// The colour table of the top-level window that `window` belongs to; null outside the layer.
colour_table* colours_of(HWND window);

// Makes a child control at its place: at the DPI of its top-level window,
// in that window's font, and recorded in its layout table.
HWND create_placed(HWND parent, const wchar_t* class_name, const std::wstring& caption, DWORD style, DWORD ex_style,
                   const placing& p);

// A panel of the layer's own class (ui/panel.cpp) at its place; `style`
// adds to a child's, WS_VISIBLE among them if it is to show.
HWND create_panel(HWND parent, const placing& p, DWORD style);

// The display area of a tab control, where each of its pages lies.
RECT tab_display_area(HWND tabs);
// A drop-down list's closed height, after it was placed. `offset` is the
// difference between closed height and selection field that an earlier list
// of the same font showed, or LIKELY_DROP_DOWN_OFFSET; where the list lands
// elsewhere by it, it is measured and corrected.
void fit_drop_down(HWND list, int closed_height, int& offset);

}  // namespace sy
