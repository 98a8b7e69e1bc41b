#pragma once
// A window and its descendants written down so that another process can
// make the same windows (startup_replica_window): one line per window,
// parents before their children, each with its parent's line number (-1 for
// the top window), class, styles, rectangle (in its parent's client area,
// on the screen for the top window and the windows it owns), text and the
// items of a drop-down list or a tab control.

#include <windows.h>

#include <string>
#include <vector>

namespace sy_bench {

struct tree_window {
  int parent = -1;
  std::wstring class_name;
  DWORD style = 0;
  DWORD ex_style = 0;
  RECT rect{};
  std::wstring text;
  std::vector<std::wstring> items;
};

// `top`, its descendants in their order of creation, and the popup windows
// that it owns (such as a tooltip window); `top` may be another process's.
std::vector<tree_window> capture_window_tree(HWND top);

bool write_window_tree(const std::wstring& path, const std::vector<tree_window>& tree);

// Empty when the file cannot be read or holds no window.
std::vector<tree_window> read_window_tree(const std::wstring& path);

// UTF-16 text in the given code page's bytes.
std::string narrow(const std::wstring& text, UINT code_page);

}  // namespace sy_bench
