// edit.exe: edits the file named by its first argument.
#include "common/command_line.h"
#include "common/win/single_instance.h"
#include "editor/editor_form.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  const std::wstring file = sy::command_line_argument(GetCommandLineW(), 1);
  // One editor per file: a second one would overwrite the first one's save
  // and share its recovery copies. The one open is in front now.
  sy::single_instance instance;
  if (!file.empty() && !instance.claim(L"edit", sy::instance_keys_for_file(file))) return 0;
  sy::editor_form form;
  // Without its window the program could only wait for messages that never come.
  if (!form.build_editor_form(file, &instance)) {
    return sy::report_window_failure(L"朔云中文", form.main_window.creation_error());
  }
  return form.main_window.run_message_loop();
}
