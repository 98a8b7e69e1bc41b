// edit.exe: edits the file named by its first argument.
#include "common/command_line.h"
#include "editor/editor_form.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  sy::editor_form form;
  // Without its window the program could only wait for messages that never come.
  if (!form.build_editor_form(sy::command_line_argument(GetCommandLineW(), 1))) {
    return sy::report_window_failure(L"朔云中文", form.main_window.creation_error());
  }
  return form.main_window.run_message_loop();
}
