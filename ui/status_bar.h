#pragma once
// A status bar along the bottom of its parent. In simple mode it shows one
// text field across its whole width. Non-owning.

#include <windows.h>
#include <commctrl.h>

#include <string>

namespace sy {

class status_bar {
 public:
  static status_bar create(HWND parent, int id);
  status_bar() = default;

  void set_simple(bool simple) const { SendMessageW(handle_, SB_SIMPLE, simple, 0); }
  // The simple field's text.
  void set_simple_text(const std::wstring& text) const {
    SendMessageW(handle_, SB_SETTEXTW, SB_SIMPLEID, LPARAM(text.c_str()));
  }
  std::wstring simple_text() const;
  // The bar places itself at the bottom of its parent when told the parent's size changed.
  void follow_parent() const { SendMessageW(handle_, WM_SIZE, 0, 0); }
  int height() const;
  HWND handle() const { return handle_; }

 private:
  explicit status_bar(HWND handle) : handle_(handle) {}
  HWND handle_ = nullptr;
};

}  // namespace sy
