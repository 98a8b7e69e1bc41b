// shuoyun.opt: the input method's settings dialog.

#include "common/command_line.h"
#include "common/win/gbk_text.h"
#include "common/win/registry.h"
#include "common/win/single_instance.h"
#include "settings/settings_form.h"

#include <windows.h>

#include <optional>

namespace {

// One dialog per installation directory and variant. False when the dialog
// for this one is open already: it is in front now. A command line whose
// registry value names no directory claims nothing (the dialog then closes
// by itself).
bool claim_installation(sy::single_instance& instance, const wchar_t* command_line) {
  const bool variant_98 = sy::is_variant_98(sy::gbk_from_wide(sy::command_line_argument(command_line, 1)));
  const std::optional<std::wstring> directory = sy::read_install_directory(variant_98);
  if (!directory || directory->empty()) return true;
  return instance.claim(variant_98 ? L"shuoyun.opt.98" : L"shuoyun.opt.0", sy::instance_keys_for_directory(*directory));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  const wchar_t* command_line = GetCommandLineW();
  sy::single_instance instance;
  if (!claim_installation(instance, command_line)) return 0;
  int exit_code = 0;
  {
    unsigned long error = 0;
    // The window is marked as soon as it exists: a kept copy's notice during
    // start-up is what a second start brings to the front.
    auto form = sy::build_settings_window(command_line, &error, &instance);
    // Without its window the program could only wait for messages that never come.
    if (!form) return sy::report_window_failure(L"朔云中文系统设置", error);
    exit_code = sy::run_message_loop(*form);
    instance.unmark();
  }  // the window and the form go before the process ends
  return exit_code;
}
