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

HWND create_tabs(HWND parent, bool bottom, const placing& p) {
  init_common_controls();
  return create_placed(parent, WC_TABCONTROLW, L"",
                       WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | TCS_FOCUSNEVER | (bottom ? TCS_BOTTOM : 0), 0, p);
}

}  // namespace

tab_control tab_control::create(HWND parent, int x, int y, int width, int height, bool bottom) {
  return tab_control(create_tabs(parent, bottom, {x, y, width, height}));
}

tab_control tab_control::create_filling(HWND parent, bool bottom) {
  return tab_control(create_tabs(parent, bottom, {0, 0, 0, 0, size_rule::fill_parent}));
}

panel tab_control::add_page(const char* caption) const {
  const RECT area_before = tab_display_area(handle_);
  std::wstring text = wide_from_gbk(caption);
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text.data();
  const int index = int(SendMessageW(handle_, TCM_INSERTITEMW, WPARAM(page_count()), LPARAM(&item)));
  // The page is made over the display area, shown only if its tab is the selected one.
  const bool shown = selected_index() == index;
  const panel page(create_panel(handle_, {0, 0, 0, 0, size_rule::tab_page}, shown ? WS_VISIBLE : 0));
  item.mask = TCIF_PARAM;
  item.lParam = LPARAM(page.handle());
  SendMessageW(handle_, TCM_SETITEMW, WPARAM(index), LPARAM(&item));
  // A tab that changed the display area moves the pages made before it.
  const RECT area = tab_display_area(handle_);
  if (!EqualRect(&area, &area_before)) {
    for (int i = 0; i < index; ++i) {
      SetWindowPos(this->page(i).handle(), nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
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
