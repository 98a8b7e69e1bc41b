// shuoyun.opt: the input method's settings dialog.

#include "settings/settings_form.h"
#include "settings/single_instance.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  const wchar_t* command_line = GetCommandLineW();
  sy::dialog_instance instance;
  // The dialog for this installation is open already: it is in front now.
  if (!instance.claim(command_line)) return 0;
  int exit_code = 0;
  {
    unsigned long error = 0;
    auto form = sy::build_settings_window(command_line, &error);
    // Without its window the program could only wait for messages that never come.
    if (!form) return sy::report_window_failure(L"朔云中文系统设置", error);
    instance.mark(form->settings_window.handle());
    exit_code = sy::run_message_loop(*form);
    instance.unmark();
  }  // the window and the form go before the process ends
  return exit_code;
}
