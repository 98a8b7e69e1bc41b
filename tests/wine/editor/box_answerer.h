#pragma once
// Answers each message box that this thread shows with its first button,
// keeping its text: the box's own loop runs this thread's timer.

#include <windows.h>

#include <string>

namespace editor_test {

class box_answerer {
 public:
  box_answerer() {
    answerer_ = this;
    timer_ = SetTimer(nullptr, 0, 50, on_timer);
  }
  ~box_answerer() {
    KillTimer(nullptr, timer_);
    answerer_ = nullptr;
  }
  std::u16string texts;  // every box's text, one after the other

 private:
  static void CALLBACK on_timer(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM) CALLBACK -> BOOL {
          wchar_t class_name[16] = {};
          GetClassNameW(window, class_name, 16);
          if (lstrcmpW(class_name, L"#32770") != 0 || !IsWindowVisible(window) || GetPropW(window, L"sy_answered"))
            return TRUE;
          wchar_t text[2048] = {};
          GetDlgItemTextW(window, 0xFFFF, text, 2048);
          answerer_->texts += reinterpret_cast<const char16_t*>(text);
          SetPropW(window, L"sy_answered", HANDLE(1));
          PostMessageW(GetDlgItem(window, IDOK), BM_CLICK, 0, 0);
          return TRUE;
        },
        0);
  }
  static inline box_answerer* answerer_ = nullptr;
  UINT_PTR timer_ = 0;
};

}  // namespace editor_test
