// Moving the settings between shuoyun.ini and the dialog's controls. The file
// is read whole when the dialog opens and written whole, in one atomic step,
// when the user confirms; every line that is not one of our keys stays as it
// was, byte for byte, and so does every key of ours that another program
// changed while the dialog was open and the user did not.

#include "common/conversions.h"
#include "common/settings_save_plan.h"
#include "common/win/disk/update.h"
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

void write_key(ini_document& document, setting id, const std::string& text) {
  const key_info& key = key_of(id);
  document.write_string(section_name(key.sect), key.name, text);
}

}  // namespace

void settings_form::load_settings() {
  // What a killed save left is repaired, or its old content named to the
  // user, before the file is read.
  bool told_unreadable = false;  // the repair's box said so already
  const kept_copy_teller box = kept_copy_box(settings_window.handle());
  const ini_load_result loaded = repair_then_load_ini(settings_path, [&](const kept_copy& copy) {
    told_unreadable = told_unreadable || copy.read_error != 0;
    box(copy);
  });
  // A file that exists but cannot be read shows the defaults; remembering
  // why keeps "确认" from writing those defaults over the user's settings.
  settings_read_error = loaded.error;
  loaded_file = loaded.document.bytes();
  if (settings_read_error != 0 && !told_unreadable) report_unreadable_file();

  for (const setting key : load_order()) load_setting(*this, key, loaded.document);
  // Both dependants of the alarm start enabled; only an alarm that is off
  // changes them here. Later clicks follow the alarm rule itself.
  if (!alarm_check.is_checked()) {
    speaker_alarm_check.enable(false);
    speaker_tone_edit.enable(false);
  }
  load_setting(*this, setting::skin_name, loaded.document);
  loaded_style_index = style_combo.selected_index();
}

setting_texts settings_form::control_texts(int32_t hotkey) const {
  setting_texts texts;
  for (const setting key : save_order())
    texts[size_t(key)] =
        key_of(key).kind == key_kind::key_code ? format_padded_decimal(hotkey) : saved_text(*this, key);
  return texts;
}

// Taken after the start-up rules have acted, with the hotkey as "确认" takes
// it from the list: a key that still gives this text at "确认" is one the
// user left alone.
void settings_form::remember_start_texts() { texts_at_start = control_texts(selected_hotkey_code()); }

unsigned long settings_form::save_settings() {
  if (settings_read_error != 0) return settings_read_error;
  const setting_texts shown = control_texts(hotkey_code);
  std::string bytes;  // what one try writes
  // Read again rather than reuse the start-up copy: the editor or the input
  // method may have changed the file while the dialog was open. A change
  // that lands between this read and the write is read and kept next round.
  const update_result saved = update_file(
      settings_path, read_sharing::others_read_write,
      [&](const file_read& now) {
        bytes = settings_file_bytes(now, shown);
        return new_content{false, bytes, {}};
      },
      kept_copy_box(settings_window.handle()));
  return saved.error;
}

std::string settings_form::settings_file_bytes(const file_read& now, const setting_texts& shown) const {
  ini_document document = ini_from_bytes(now.missing() ? std::string() : now.bytes);
  const std::string on_disk = document.bytes();
  // A file that is empty or gone now holds no settings of anyone's to keep.
  const bool changed_by_others = !on_disk.empty() && on_disk != loaded_file;
  const settings_save_plan plan =
      plan_settings_save(texts_at_start, shown, loaded_style_index, style_combo.selected_index(), changed_by_others);
  for (const setting key : save_order())
    if (plan.written[size_t(key)]) write_key(document, key, plan.texts[size_t(key)]);
  return document.bytes();
}

void settings_form::report_unreadable_file() const {
  const std::wstring text =
      wide_from_gbk("未能读取设置文件\n") + settings_path + L"\n\n" + system_error_text(settings_read_error) +
      wide_from_gbk("\n\n对话框显示的是默认设置。为免以默认设置覆盖文件中原有的设置，按“确认”不会保存。"
                    "请按“放弃”退出，排除原因后再打开设置。");
  MessageBoxW(settings_window.handle(), text.c_str(), caption().c_str(), MB_OK | MB_ICONWARNING);
}

std::wstring settings_form::caption() const {
  return settings_window.handle() ? wide_from_gbk(control(settings_window.handle()).text()) : std::wstring();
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
  MessageBoxW(settings_window.handle(), text.c_str(), caption().c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace sy
