// The dialog's spine: building the window in order, the start-up routine,
// the window's messages and the two buttons.

#include "common/command_line.h"
#include "common/install_paths.h"
#include "common/win/gbk_text.h"
#include "common/win/registry.h"
#include "common/win/single_instance.h"
#include "common/win/win_window_system.h"
#include "settings/settings_form.h"

namespace sy {

settings_form::~settings_form() { settings_window.destroy(); }

std::unique_ptr<settings_form> construct_settings_window(const std::wstring& command_line,
                                                         unsigned long* creation_error) {
  auto form = std::make_unique<settings_form>();
  form->command_line = command_line;
  if (!form->create_window()) {
    if (creation_error) *creation_error = form->settings_window.creation_error();
    return nullptr;
  }
  form->create_tabs();
  form->create_basic_page();
  form->create_advanced_page();
  form->create_auto_phrase_page();
  form->create_misc_page();
  form->create_candidate_page();
  form->create_status_bar_page();
  form->create_switch_keys_page();
  form->create_button_strip();
  form->attach_handlers();
  form->settings_window.centre_on_screen();
  form->settings_window.fix_size();
  return form;
}

std::unique_ptr<settings_form> build_settings_window(const std::wstring& command_line,
                                                     unsigned long* creation_error, single_instance* instance) {
  auto form = construct_settings_window(command_line, creation_error);
  if (!form) return nullptr;
  if (instance) instance->mark(form->settings_window.handle());
  form->start_up();
  form->settings_window.clear_big_icon();
  return form;
}

int run_message_loop(settings_form& form) { return form.settings_window.run_message_loop(); }

void settings_form::attach_handlers() {
  // Clicks and paints reach handle_message through the layer whatever the
  // control's parent; only mouse movement over a hinted control needs a hook.
  for (HWND child : settings_window.controls()) {
    if (control(child).tag() != 0) hook_mouse_move(child);
  }
}

void settings_form::start_up() {
  command_line_window = command_line_window_from(gbk_from_wide(command_line_argument(command_line, 2)));
  create_hint_window();
  store_hint_texts();
  read_install_location();
  select_first_pages();
  load_settings();
  layout_preview();
  apply_auto_word_rule();
  apply_speaker_rule();
  on_paging_keys_clicked();  // its effect: the page keys win over the candidate keys
  build_key_table();
  fill_hotkey_list();
  apply_joint_search_rule();
  apply_background_image_rule();
  remember_start_texts();
}

void settings_form::read_install_location() {
  const bool variant_98 = is_variant_98(gbk_from_wide(command_line_argument(command_line, 1)));
  const std::optional<std::wstring> directory = read_install_directory(variant_98);
  if (!directory) {
    post_close();  // nothing to edit: the loop closes the window as soon as it runs
    return;
  }
  install_directory = *directory;
  if (install_directory.empty()) post_close();
  if (variant_98) control(settings_window.handle()).set_text(control(settings_window.handle()).text() + "98");
  settings_path = settings_path_for(install_directory);
}

void settings_form::select_first_pages() {
  outer_tabs.select(0);
  inner_tabs.select(0);
}

void settings_form::on_ok() {
  hotkey_code = selected_hotkey_code();
  if (const unsigned long error = save_settings()) {
    report_save_failure(error);  // the user's choices stay on screen to retry or give up
    return;
  }
  notify_input_method();
  post_close();
}

void settings_form::notify_input_method() {
  win_window_system windows;
  if (notify_settings_reload(windows, command_line_window) != reload_outcome::not_answered) return;
  // The settings are saved; only the running input method goes on with the old ones.
  wchar_t caption[64] = {};
  GetWindowTextW(settings_window.handle(), caption, 64);
  MessageBoxW(settings_window.handle(), L"设置已经保存，但输入法没有响应。输入法将在下次启动时使用新的设置。", caption,
              MB_OK | MB_ICONWARNING);
}

void settings_form::on_cancel() { post_close(); }

void settings_form::on_command(HWND source, unsigned notification) {
  // BN_CLICKED and a label's STN_CLICKED share the code 0; BM_SETCHECK
  // raises neither, so programmatic changes run no handler.
  if (notification != BN_CLICKED) return;
  struct click {
    const control& source;
    void (settings_form::*handler)();
  };
  const click clicks[] = {
      {ok_button, &settings_form::on_ok},
      {cancel_button, &settings_form::on_cancel},
      {code_pinyin_search_check, &settings_form::apply_joint_search_rule},
      {pinyin_phrase_search_check, &settings_form::on_pinyin_phrase_clicked},
      {temp_pinyin_check, &settings_form::on_temporary_pinyin_clicked},
      {auto_phrase_check, &settings_form::apply_auto_word_rule},
      {alarm_check, &settings_form::apply_alarm_rule},
      {speaker_alarm_check, &settings_form::apply_speaker_rule},
      {comma_period_check, &settings_form::on_candidate_keys_clicked},
      {comma_period_paging_check, &settings_form::on_paging_keys_clicked},
      {background_image_check, &settings_form::apply_background_image_rule},
      {text_colour_label, &settings_form::pick_text_colour},
      {background_colour_label, &settings_form::pick_background_colour},
      {border_colour_label, &settings_form::pick_border_colour},
      {auto_phrase_colour_label, &settings_form::pick_auto_phrase_colour},
      {hint_code_colour_label, &settings_form::pick_hint_code_colour},
  };
  for (const click& c : clicks) {
    if (c.source.handle() == source) return (this->*c.handler)();
  }
}

bool settings_form::handle_message(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
  result = 0;
  switch (message) {
    case WM_COMMAND:
      on_command(reinterpret_cast<HWND>(lparam), HIWORD(wparam));
      return true;
    case WM_MOUSEMOVE:
      register_hint(settings_window.handle());
      return true;
    case CONTROL_MOUSE_MOVE:
      register_hint(reinterpret_cast<HWND>(lparam));
      return true;
    case CONTROL_PAINT:
      if (reinterpret_cast<HWND>(lparam) == preview_frame_panel.handle()) paint_preview_frame(reinterpret_cast<HDC>(wparam));
      return true;
    case WM_CLOSE:
      PostQuitMessage(0);
      return true;
    case WM_ENDSESSION:
      if (wparam) {
        // The session ends: no close request, no loop; go at once.
        settings_window.destroy();
        ExitProcess(0);
      }
      return true;
    case WM_DPICHANGED:
      // The layer has placed every control anew; the tooltips' areas follow.
      follow_hinted_controls();
      return true;
    case WM_DESTROY:
      destroy_hint_window();
      return true;
  }
  return false;
}

}  // namespace sy
