// Placing controls at the display's scale. A form gives every position and
// size as at 96 DPI; the top-level window keeps those figures, and the rule
// each control's size follows, in its layout table. A control is made at
// its place from them, at the DPI of its top-level window, and placed again
// only when that DPI changes. Sizes that come from text are measured in the
// control's own font, which the top-level window has already made at its
// DPI, so only the fixed parts of such a size are scaled.

#include "ui/controls.h"
#include "ui/layer_internal.h"

namespace sy {

namespace {

HFONT font_of(HWND window) { return reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)); }

std::wstring caption_of(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring caption(size_t(length) + 1, L'\0');
  caption.resize(size_t(GetWindowTextW(window, &caption[0], length + 1)));
  return caption;
}

void set_rect(HWND control, const RECT& r) {
  SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

layout_table::~layout_table() {
  if (measuring_dc_) DeleteDC(measuring_dc_);
}

SIZE layout_table::text_extent(const std::wstring& text, HFONT font, int* cell_height) {
  if (!measuring_dc_) measuring_dc_ = CreateCompatibleDC(nullptr);
  // Selected only while measuring: the window deletes a font it replaces.
  HGDIOBJ old = SelectObject(measuring_dc_, font ? font : GetStockObject(SYSTEM_FONT));
  SIZE size{};
  GetTextExtentPoint32W(measuring_dc_, text.c_str(), int(text.size()), &size);
  if (cell_height) {
    TEXTMETRICW metrics{};
    GetTextMetricsW(measuring_dc_, &metrics);
    *cell_height = metrics.tmHeight;
  }
  SelectObject(measuring_dc_, old);
  return size;
}

RECT layout_table::rect_for(HWND parent, const placing& p, const std::wstring& caption, HFONT font) {
  const auto s = [this](int value) { return scale_to_dpi(value, dpi_); };
  const int x = s(p.x), y = s(p.y);
  SIZE size{s(p.width), s(p.height)};
  switch (p.rule) {
    case size_rule::fixed:
      break;
    case size_rule::drop_down:
      // Made as tall as its list can open, as a dialog template gives a
      // drop-down list's height. A list made with no room for a single row
      // makes every item added cost time under Wine, which the settings
      // dialog's start-up felt (bench/RESULTS.md). The closed height
      // is set apart (fit_drop_down); the opened list gets the height for
      // the items it holds when it opens (drop_down::fit_list_height).
      size.cy = opened_list_height(size.cy, MOST_OPENED_ROWS);
      break;
    case size_rule::check_box:
      size = {text_extent(caption, font, nullptr).cx + s(24), s(22)};
      break;
    case size_rule::label: {
      const SIZE text = text_extent(caption, font, nullptr);
      size = {text.cx + s(1), text.cy + s(1)};
      break;
    }
    case size_rule::number_edit: {
      int text_height = 0;
      text_extent(caption, font, &text_height);
      size.cy = text_height + s(6);
      break;
    }
    case size_rule::fill_parent: {
      RECT area{};
      GetClientRect(parent, &area);
      return area;
    }
    case size_rule::tab_page:
      return tab_display_area(parent);
  }
  return {x, y, x + size.cx, y + size.cy};
}

layout_table::row* layout_table::find_row(HWND control) {
  for (row& r : rows_) {
    if (r.window == control) return &r;
  }
  return nullptr;
}

const placing* layout_table::find(HWND control) const {
  for (const row& r : rows_) {
    if (r.window == control) return &r.figures;
  }
  return nullptr;
}

std::vector<HWND> layout_table::controls() const {
  std::vector<HWND> windows;
  windows.reserve(rows_.size());
  for (const row& r : rows_) {
    if (IsWindow(r.window)) windows.push_back(r.window);
  }
  return windows;
}

void layout_table::record(HWND control, const placing& p) {
  if (row* r = find_row(control)) {
    r->figures = p;
  } else {
    rows_.push_back({control, p});
  }
}

void layout_table::place_row(const row& r) {
  HWND parent = GetParent(r.window);
  set_rect(r.window, rect_for(parent, r.figures, caption_of(r.window), font_of(r.window)));
  if (r.figures.rule == size_rule::drop_down) fit_drop_down(r.window, scale_to_dpi(r.figures.height, dpi_));
}

void layout_table::apply(HWND control) {
  if (const row* r = find_row(control)) place_row(*r);
}

void layout_table::lay_out_again(HWND top, HFONT old_font, HFONT new_font) {
  if (old_font) {
    struct fonts {
      HFONT old_font, new_font;
    } change{old_font, new_font};
    EnumChildWindows(
        top,
        [](HWND child, LPARAM data) CALLBACK -> BOOL {
          const auto* f = reinterpret_cast<const fonts*>(data);
          if (font_of(child) == f->old_font) SendMessageW(child, WM_SETFONT, WPARAM(f->new_font), FALSE);
          return TRUE;
        },
        LPARAM(&change));
  }
  // A row whose control has gone (or whose handle now names another
  // window's control) is dropped rather than placed.
  std::vector<row> kept;
  kept.reserve(rows_.size());
  for (const row& r : rows_) {
    if (!IsWindow(r.window) || GetAncestor(r.window, GA_ROOT) != top) continue;
    place_row(r);
    kept.push_back(r);
  }
  rows_.swap(kept);
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

layout_table* layout_of(HWND window) {
  return reinterpret_cast<layout_table*>(SendMessageW(GetAncestor(window, GA_ROOT), LAYER_GET_LAYOUT, 0, 0));
}

int layout_dpi(HWND window) {
  const LRESULT dpi = SendMessageW(GetAncestor(window, GA_ROOT), LAYER_GET_DPI, 0, 0);
  return dpi > 0 ? int(dpi) : 96;
}

HWND create_placed(HWND parent, const wchar_t* class_name, const std::wstring& caption, DWORD style, DWORD ex_style,
                   const placing& p) {
  layout_table* table = layout_of(parent);
  const HFONT font = table ? table->font() : window_font(parent);
  RECT r{p.x, p.y, p.x + p.width, p.y + p.height};  // outside the layer: as given
  if (table) r = table->rect_for(parent, p, caption, font);
  // No WM_PARENTNOTIFY: nothing in the layer or its forms listens for it, and
  // a control nested in pages and group boxes would send it up through every
  // level as it is made (and at every click on it).
  HWND child = CreateWindowExW(ex_style | WS_EX_NOPARENTNOTIFY, class_name, caption.c_str(), WS_CHILD | style, r.left,
                               r.top, r.right - r.left, r.bottom - r.top, parent, nullptr, GetModuleHandleW(nullptr),
                               nullptr);
  if (!child) return nullptr;
  SendMessageW(child, WM_SETFONT, WPARAM(font), FALSE);
  if (table) table->record(child, p);
  return child;
}

RECT tab_display_area(HWND tabs) {
  RECT area{};
  GetClientRect(tabs, &area);
  SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, LPARAM(&area));
  return area;
}

namespace {

// Sets the selection field so that the closed height lands on
// `closed_height` by this offset; false where it landed elsewhere.
bool set_closed_height(HWND list, int closed_height, int offset) {
  SendMessageW(list, CB_SETITEMHEIGHT, WPARAM(-1), closed_height - offset);
  RECT closed{};
  GetWindowRect(list, &closed);
  return closed.bottom - closed.top == closed_height;
}

int measured_offset(HWND list) {
  const LRESULT field = SendMessageW(list, CB_GETITEMHEIGHT, WPARAM(-1), 0);
  SendMessageW(list, CB_SETITEMHEIGHT, WPARAM(-1), field);
  RECT closed{};
  GetWindowRect(list, &closed);
  return int(closed.bottom - closed.top - field);
}

}  // namespace

// A drop-down list's closed height follows its selection field's height,
// one for one but with an offset that may differ between systems: set the
// field by the offset known, and where the closed height lands elsewhere,
// set the field once as it is, see where the closed height lands, and
// correct by the difference. Each setting costs a placing of the list and
// of its list window, so the offset starts from
// the classic controls' own and then serves again for the window's next
// list, which has the same font and frame. The opened list gets its height
// for the items it holds when it opens (drop_down::fit_list_height).
void fit_drop_down(HWND list, int closed_height, int& offset) {
  // An offset that would ask for a field of no height is not tried: a list
  // makes of such a field what it likes.
  if (closed_height > offset && set_closed_height(list, closed_height, offset)) return;
  offset = measured_offset(list);
  set_closed_height(list, closed_height, offset);
}

void layout_table::fit_drop_down(HWND list, int closed_height) {
  sy::fit_drop_down(list, closed_height, drop_down_offset_);
}

}  // namespace sy
