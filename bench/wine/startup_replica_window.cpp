// The second yardstick of the settings dialog's start-up: the dialog's own
// window tree, built the plainest way there is. startup_bench_driver writes
// down the classes, styles, rectangles, texts and list items of the running
// dialog's windows (window_tree.h); this program reads that file and makes
// the same windows in the same order, each given the dialog's font, then
// shows the top one and runs its message loop until WM_CLOSE.
//
// What the dialog takes beyond this is its own code: reading the settings,
// the layout and colour tables, hooks and rules. What this takes beyond the
// bare window of check boxes is what the platform charges for the controls
// themselves: under Wine each drop-down list brings a top-level list window
// (an X window of its own), and the tab and tooltip controls load comctl32.
// Classes that the system does not know (the layer's own) are registered
// here with the default window procedure. Not part of the tests.
// Usage: startup_replica_window <window tree file>
#include "bench/wine/window_tree.h"
#include "bench/wine/yardstick_window.h"

#include <windows.h>
#include <commctrl.h>

#include <vector>

namespace {

void register_unknown_class(HINSTANCE instance, const std::wstring& name, WNDPROC procedure) {
  WNDCLASSW known{};
  if (GetClassInfoW(nullptr, name.c_str(), &known) || GetClassInfoW(instance, name.c_str(), &known)) return;
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = name.c_str();
  RegisterClassW(&window_class);
}

void fill(HWND window, const sy_bench::tree_window& w) {
  if (!lstrcmpiW(w.class_name.c_str(), WC_COMBOBOXW)) {
    for (const std::wstring& item : w.items) SendMessageW(window, CB_ADDSTRING, 0, LPARAM(item.c_str()));
    if (!w.items.empty()) SendMessageW(window, CB_SETCURSEL, 0, 0);
  } else if (!lstrcmpiW(w.class_name.c_str(), WC_TABCONTROLW)) {
    for (size_t i = 0; i < w.items.size(); ++i) {
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<wchar_t*>(w.items[i].c_str());
      SendMessageW(window, TCM_INSERTITEMW, WPARAM(i), LPARAM(&item));
    }
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int) {
  std::wstring path = arguments;
  if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"') path = path.substr(1, path.size() - 2);
  const std::vector<sy_bench::tree_window> tree = sy_bench::read_window_tree(path);
  if (tree.empty() || tree[0].parent >= 0) return 2;
  INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&classes);

  const int dpi = sy_bench::screen_dpi();
  HFONT font = sy_bench::dialog_font(dpi);

  std::vector<HWND> made(tree.size(), nullptr);
  for (size_t i = 0; i < tree.size(); ++i) {
    const sy_bench::tree_window& w = tree[i];
    register_unknown_class(instance, w.class_name, i == 0 ? sy_bench::closing_ends_loop : DefWindowProcW);
    const HWND parent = w.parent >= 0 && size_t(w.parent) < i ? made[size_t(w.parent)] : nullptr;
    // The top window is shown last, as the dialog is, once it is complete.
    const DWORD style = i == 0 ? w.style & ~WS_VISIBLE : w.style;
    made[i] = CreateWindowExW(w.ex_style, w.class_name.c_str(), w.text.c_str(), style, w.rect.left, w.rect.top,
                              w.rect.right - w.rect.left, w.rect.bottom - w.rect.top, parent, nullptr, instance,
                              nullptr);
    if (!made[i]) return 3;
    SendMessageW(made[i], WM_SETFONT, WPARAM(font), FALSE);
    fill(made[i], w);
  }
  sy_bench::show_until_closed(made[0]);
  DeleteObject(font);
  return 0;
}
