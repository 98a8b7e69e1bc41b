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
  // The page is made first, over the display area, so that its tab comes
  // with it in one insertion: every change to a tab lays out the whole row
  // of tabs again.
  const RECT area_before = tab_display_area(handle_);
  const panel page(create_panel(handle_, {0, 0, 0, 0, size_rule::tab_page}, 0));
  std::wstring text = wide_from_gbk(caption);
  TCITEMW item{};
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = text.data();
  item.lParam = LPARAM(page.handle());
  const int index = int(SendMessageW(handle_, TCM_INSERTITEMW, WPARAM(page_count()), LPARAM(&item)));
  if (index < 0) {
    DestroyWindow(page.handle());
    return panel();
  }
  // Shown only if its tab is the selected one (the first tab, as it comes).
  if (selected_index() == index) page.show(true);
  // A tab that changed the display area moves its page and those before it.
  const RECT area = tab_display_area(handle_);
  if (!EqualRect(&area, &area_before)) {
    for (int i = 0; i <= index; ++i) {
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
