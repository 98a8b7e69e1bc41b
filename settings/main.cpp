// shuoyun.opt: the input method's settings dialog.

#include "settings/settings_form.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  int exit_code = 0;
  {
    unsigned long error = 0;
    auto form = sy::build_settings_window(GetCommandLineW(), &error);
    // Without its window the program could only wait for messages that never come.
    if (!form) return sy::report_window_failure(L"朔云中文系统设置", error);
    exit_code = sy::run_message_loop(*form);
  }  // the window and the form go before the process ends
  return exit_code;
}
