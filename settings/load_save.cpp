// Moving the settings between shuoyun.ini and the dialog's controls. The file
// is read whole when the dialog opens and written whole, in one atomic step,
// when the user confirms; every line that is not one of our keys stays as it
// was, byte for byte, and so does every key of ours that another program
// changed while the dialog was open and the user did not.

#include "common/conversions.h"
#include "common/settings_save_plan.h"
#include "common/win/file_io.h"
#include "common/win/gbk_text.h"
#include "common/win/ini_file.h"
#include "common/win/kept_copy_notice.h"
#include "settings/setting_bindings.h"
#include "settings/settings_form.h"

#include <windows.h>

#include <string>

namespace sy {

namespace {

// Another program that keeps rewriting the file between our read and our
// write gets this many chances before the save gives up and says so.
constexpr int SAVE_ATTEMPTS = 5;

void write_key(ini_document& document, setting id, const std::string& text) {
  const key_info& key = key_of(id);
  document.write_string(section_name(key.sect), key.name, text);
}

}  // namespace

void settings_form::load_settings() {
  // What a killed save left is repaired, or its old content named to the
  // user, before the file is read.
  ini_load_result loaded;
  loaded.error = tell_about_kept_copies(settings_window.handle(), settings_path);
  if (loaded.error == 0) loaded = read_ini_file(settings_path);
  // A file that exists but cannot be read shows the defaults; remembering
  // why keeps "确认" from writing those defaults over the user's settings.
  settings_read_error = loaded.error;
  loaded_file = loaded.document.bytes();

  for (const setting key : load_order()) load_binding(*this, binding_of(key), loaded.document);
  // Both dependants of the alarm start enabled; only an alarm that is off
  // changes them here. Later clicks follow the alarm rule itself.
  if (!alarm_check.is_checked()) {
    speaker_alarm_check.enable(false);
    speaker_tone_edit.enable(false);
  }
  load_binding(*this, binding_of(setting::skin_name), loaded.document);
  loaded_style_index = style_combo.selected_index();
}

setting_texts settings_form::control_texts(int32_t hotkey) const {
  setting_texts texts;
  for (const setting_binding& binding : setting_bindings())
    texts[size_t(binding.key)] =
        binding.kind == binding_kind::hotkey ? format_padded_decimal(hotkey) : saved_text(*this, binding);
  return texts;
}

// Taken after the start-up rules have acted, with the hotkey as "确认" takes
// it from the list: a key that still gives this text at "确认" is one the
// user left alone.
void settings_form::remember_start_texts() { texts_at_start = control_texts(selected_hotkey_code()); }

unsigned long settings_form::save_settings() {
  if (settings_read_error != 0) return settings_read_error;
  const setting_texts shown = control_texts(hotkey_code);
  for (int attempt = 0; attempt < SAVE_ATTEMPTS; ++attempt) {
    // Read again rather than reuse the start-up copy: the editor or the input
    // method may have changed the file while the dialog was open.
    // A killed save of another program's since start-up is settled, and told, first.
    ini_load_result current;
    current.error = tell_about_kept_copies(settings_window.handle(), settings_path);
    if (current.error == 0) current = read_ini_file(settings_path);
    if (current.error != 0) return current.error;
    const std::string on_disk = current.document.bytes();
    // A file that is empty or gone now holds no settings of anyone's to keep.
    const bool changed_by_others = !on_disk.empty() && on_disk != loaded_file;
    const settings_save_plan plan =
        plan_settings_save(texts_at_start, shown, loaded_style_index, style_combo.selected_index(), changed_by_others);
    for (const setting_binding& binding : setting_bindings()) {
      const size_t key = size_t(binding.key);
      if (plan.written[key]) write_key(current.document, binding.key, plan.texts[key]);
    }
    // The file is compared with what we read under the very handle that
    // writes it: a change that lands in between is read and kept next round.
    bool changed_meanwhile = false;
    const DWORD error = save_ini_file_if_unchanged(settings_path, current.document, on_disk, changed_meanwhile,
                                                   kept_copy_box(settings_window.handle()));
    if (!changed_meanwhile) return error;
  }
  return ERROR_SHARING_VIOLATION;
}

// The user's choices are still in the controls, so they can remove the cause
// (a read-only flag, a program holding the file, a full disk) and confirm
// again, or give up with "放弃".
void settings_form::report_save_failure(unsigned long error) {
  std::wstring text;
  if (settings_read_error != 0) {
    text = wide_from_gbk("打开设置时未能读取设置文件\n") + settings_path + L"\n\n" + system_error_text(error) +
           wide_from_gbk("\n\n对话框显示的是默认设置。为免以默认设置覆盖文件中原有的设置，本次不保存。"
                         "请按“放弃”退出，排除原因后再打开设置。");
  } else {
    text = wide_from_gbk("未能保存设置文件\n") + settings_path + L"\n\n" + system_error_text(error) +
           wide_from_gbk("\n\n您的设置仍保留在对话框中。请排除原因后再按“确认”，或按“放弃”退出而不保存。");
  }
  const std::string caption = settings_window.handle() ? control(settings_window.handle()).text() : std::string();
  MessageBoxW(settings_window.handle(), text.c_str(), wide_from_gbk(caption).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace sy
