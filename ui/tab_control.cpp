// Tab controls whose tabs each own a page. The page's handle rides in its
// tab's item data, so the control itself knows its pages.

#include "ui/controls.h"
#include "ui/layer_internal.h"

namespace sy {

namespace {

void init_common_controls() {
  static const bool done = [] {
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_TAB_CLASSES | ICC_WIN95_CLASSES};
    return InitCommonControlsEx(&classes) != 0;
  }();
  (void)done;
}

}  // namespace

namespace {

HWND create_tabs(HWND parent, bool bottom) {
  init_common_controls();
  HWND tabs = CreateWindowExW(0, WC_TABCONTROLW, L"",
                              WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | TCS_FOCUSNEVER |
                                  (bottom ? TCS_BOTTOM : 0),
                              0, 0, 0, 0, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageW(tabs, WM_SETFONT, WPARAM(window_font(parent)), FALSE);
  return tabs;
}

}  // namespace

tab_control tab_control::create(HWND parent, int x, int y, int width, int height, bool bottom) {
  HWND tabs = create_tabs(parent, bottom);
  place(tabs, x, y, width, height, size_rule::fixed);
  return tab_control(tabs);
}

tab_control tab_control::create_filling(HWND parent, bool bottom) {
  HWND tabs = create_tabs(parent, bottom);
  place(tabs, 0, 0, 0, 0, size_rule::fill_parent);
  return tab_control(tabs);
}

panel tab_control::add_page(const char* caption) const {
  const panel page = panel::create(handle_, 0, 0, 0, 0);
  std::wstring text = wide_from_gbk(caption);
  TCITEMW item{};
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = text.data();
  item.lParam = LPARAM(page.handle());
  SendMessageW(handle_, TCM_INSERTITEMW, WPARAM(page_count()), LPARAM(&item));
  // Every page covers the display area, which the new tab may have changed.
  place(page.handle(), 0, 0, 0, 0, size_rule::tab_page);
  place_tab_pages(handle_);
  show_selected_page();
  return page;
}

panel tab_control::page(int index) const {
  TCITEMW item{};
  item.mask = TCIF_PARAM;
  if (!SendMessageW(handle_, TCM_GETITEMW, WPARAM(index), LPARAM(&item))) return panel();
  return panel(reinterpret_cast<HWND>(item.lParam));
}

void tab_control::select(int index) const {
  SendMessageW(handle_, TCM_SETCURSEL, WPARAM(index), 0);
  show_selected_page();
}

void tab_control::show_selected_page() const {
  const int selected = selected_index();
  for (int i = 0; i < page_count(); ++i) page(i).show(i == selected);
}

}  // namespace sy
