// Placing controls at the display's scale. A form gives every position and
// size as at 96 DPI; each control keeps those figures, and the rule its size
// follows, in window properties, and is placed from them at the DPI of its
// top-level window: once when it is made, and again whenever that DPI
// changes. Sizes that come from text are measured in the control's own font,
// which the top-level window has already made at its DPI, so only the fixed
// parts of such a size are scaled.

#include "ui/controls.h"
#include "ui/layer_internal.h"

namespace sy {

namespace {

constexpr wchar_t PLACE_PROPERTY[] = L"sy.place";  // x, y at 96 DPI, 16 bits each
constexpr wchar_t SIZE_PROPERTY[] = L"sy.size";    // width, height at 96 DPI
constexpr wchar_t RULE_PROPERTY[] = L"sy.rule";    // size_rule + 1, absent = not placed by the layer

HANDLE pack(int low, int high) { return reinterpret_cast<HANDLE>(uintptr_t(DWORD(MAKELONG(WORD(low), WORD(high))))); }
int low_of(HANDLE packed) { return short(LOWORD(DWORD(reinterpret_cast<uintptr_t>(packed)))); }
int high_of(HANDLE packed) { return short(HIWORD(DWORD(reinterpret_cast<uintptr_t>(packed)))); }

HFONT font_of(HWND window) { return reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)); }

// The control's caption measured in its own font, and that font's cell height.
SIZE caption_extent(HWND control, int& text_height) {
  const int length = GetWindowTextLengthW(control);
  std::wstring caption(size_t(length) + 1, L'\0');
  caption.resize(size_t(GetWindowTextW(control, &caption[0], length + 1)));
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, font_of(control));
  SIZE size{};
  GetTextExtentPoint32W(dc, caption.c_str(), int(caption.size()), &size);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  text_height = metrics.tmHeight;
  return size;
}

void set_rect(HWND control, int x, int y, int width, int height) {
  SetWindowPos(control, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A drop-down list's closed height follows its selection field's height,
// one for one but with an offset that differs between systems: set the
// field once, see where the closed height lands, and correct by the difference.
void fit_closed_height(HWND list, int height) {
  const LRESULT field = SendMessageW(list, CB_GETITEMHEIGHT, WPARAM(-1), 0);
  SendMessageW(list, CB_SETITEMHEIGHT, WPARAM(-1), field);
  RECT closed{};
  GetWindowRect(list, &closed);
  SendMessageW(list, CB_SETITEMHEIGHT, WPARAM(-1), field + height - (closed.bottom - closed.top));
}

bool is_tab_control(HWND window) {
  wchar_t name[32] = {};
  return GetClassNameW(window, name, 32) > 0 && lstrcmpiW(name, WC_TABCONTROLW) == 0;
}

void apply_place(HWND control) {
  const auto rule_value = reinterpret_cast<uintptr_t>(GetPropW(control, RULE_PROPERTY));
  if (rule_value == 0) return;
  const auto rule = size_rule(rule_value - 1);
  const HANDLE place = GetPropW(control, PLACE_PROPERTY), size = GetPropW(control, SIZE_PROPERTY);
  const int dpi = layout_dpi(control);
  const auto s = [dpi](int value) { return scale_to_dpi(value, dpi); };
  const int x = s(low_of(place)), y = s(high_of(place)), width = s(low_of(size)), height = s(high_of(size));
  int text_height = 0;
  switch (rule) {
    case size_rule::fixed: set_rect(control, x, y, width, height); break;
    case size_rule::check_box: set_rect(control, x, y, caption_extent(control, text_height).cx + s(24), s(22)); break;
    case size_rule::label: {
      const SIZE text = caption_extent(control, text_height);
      set_rect(control, x, y, text.cx + s(1), text.cy + s(1));
      break;
    }
    case size_rule::number_edit:
      caption_extent(control, text_height);
      set_rect(control, x, y, width, text_height + s(6));
      break;
    case size_rule::drop_down:
      set_rect(control, x, y, width, height);
      fit_closed_height(control, height);
      drop_down(control).fit_list_height();
      break;
    case size_rule::fill_parent: {
      RECT area{};
      GetClientRect(GetParent(control), &area);
      set_rect(control, 0, 0, area.right, area.bottom);
      break;
    }
    case size_rule::tab_page: break;  // its tab control places it
  }
  if (is_tab_control(control)) place_tab_pages(control);
}

void lay_out_children(HWND parent, HFONT old_font, HFONT new_font) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (old_font && font_of(child) == old_font) SendMessageW(child, WM_SETFONT, WPARAM(new_font), FALSE);
    apply_place(child);
    lay_out_children(child, old_font, new_font);
  }
}

}  // namespace

int layout_dpi(HWND window) {
  const LRESULT dpi = SendMessageW(GetAncestor(window, GA_ROOT), LAYER_GET_DPI, 0, 0);
  return dpi > 0 ? int(dpi) : 96;
}

void place(HWND control, int x, int y, int width, int height, size_rule rule) {
  watch_for_destruction(control);  // the properties go with the control
  SetPropW(control, PLACE_PROPERTY, pack(x, y));
  SetPropW(control, SIZE_PROPERTY, pack(width, height));
  SetPropW(control, RULE_PROPERTY, reinterpret_cast<HANDLE>(uintptr_t(rule) + 1));
  apply_place(control);
}

void place_at(HWND control, int x, int y) {
  SetPropW(control, PLACE_PROPERTY, pack(x, y));
  apply_place(control);
}

void place_sized(HWND control, int width, int height) {
  SetPropW(control, SIZE_PROPERTY, pack(width, height));
  apply_place(control);
}

void remove_place(HWND control) {
  RemovePropW(control, PLACE_PROPERTY);
  RemovePropW(control, SIZE_PROPERTY);
  RemovePropW(control, RULE_PROPERTY);
}

bool recorded_place(HWND control, RECT& place) {
  if (!GetPropW(control, RULE_PROPERTY)) return false;
  const HANDLE at = GetPropW(control, PLACE_PROPERTY), size = GetPropW(control, SIZE_PROPERTY);
  place = {low_of(at), high_of(at), low_of(at) + low_of(size), high_of(at) + high_of(size)};
  return true;
}

void place_tab_pages(HWND tabs) {
  RECT area{};
  GetClientRect(tabs, &area);
  SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, LPARAM(&area));
  const tab_control control(tabs);
  for (int i = 0; i < control.page_count(); ++i) {
    set_rect(control.page(i).handle(), area.left, area.top, area.right - area.left, area.bottom - area.top);
  }
}

void lay_out_again(HWND top, HFONT old_font, HFONT new_font) {
  lay_out_children(top, old_font, new_font);
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

}  // namespace sy
