/*
 * Creates the common-controls status bar and reads back its simple field's text and the bar's
 * outer height.
 */
#include "ui/status_bar.h"

#include <cwchar>

namespace sy {

status_bar status_bar::create(HWND parent, int id) {
  // The bar's window class must be registered before CreateWindowExW can make a window of it.
  INITCOMMONCONTROLSEX classes{sizeof classes, ICC_BAR_CLASSES};
  InitCommonControlsEx(&classes);
  return status_bar(CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                    GetModuleHandleW(nullptr), nullptr));
}

std::wstring status_bar::simple_text() const {
  // Reading, a simple bar's field is part 0 (setting takes SB_SIMPLEID).
  const LRESULT length = SendMessageW(handle_, SB_GETTEXTLENGTHW, 0, 0);
  // LOWORD holds the length in characters; one more leaves room for the terminating zero.
  std::wstring text(LOWORD(length) + 1, L'\0');
  SendMessageW(handle_, SB_GETTEXTW, 0, LPARAM(&text[0]));
  // Trims the string to the text actually written, in case it came out shorter than the reported
  // length.
  text.resize(std::wcslen(text.c_str()));
  return text;
}

int status_bar::height() const {
  RECT r{};
  GetWindowRect(handle_, &r);
  return r.bottom - r.top;
}

}  // namespace sy
