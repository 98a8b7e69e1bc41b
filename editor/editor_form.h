#pragma once
// The editor's one window: a menu bar with two commands, the text area and a
// status line. It edits the file named on the command line, writes it back
// on "存盘退出" and tells the input method to read it again.

#include "editor/core/line_merge.h"
#include "editor/unsaved_edits.h"
#include "editor/go_to_line_win.h"
#include "editor/text_finder_win.h"
#include "editor/text_replacer_win.h"
#include "ui/menu_bar.h"
#include "ui/multiline_edit.h"
#include "ui/status_bar.h"
#include "ui/window.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace sy {

class single_instance;
struct file_read;
struct new_content;
struct update_result;

// The form's lifecycle.
enum class form_state {
  building,              // the window is made and the file read; the load's boxes may be up: no commands, no changes
  editing,               // the file, or recovered edits of it, is shown: commands and changes are taken
  editing_without_file,  // started with no file: typing is taken, a save is refused
  showing_load_error,    // the file could not be shown: its box is up, and the program ends after it
  leaving,               // saved, given up or closed: no more commands
};

struct editor_form : message_handler, private edited_text {
  top_window main_window;
  sy::menu_bar menu_bar;
  multiline_edit text_area;
  sy::status_bar status_bar;
  text_finder finder;  // Ctrl+F, F3, Shift+F3 and Ctrl+A
  text_replacer replacer;  // Ctrl+H
  line_jumper lines;       // Ctrl+G

  std::wstring file_argument;  // the path exactly as given, "" when none
  std::string tail;           // the file's bytes from the first 0x1A on: not shown, written back after the text
  // The text as loaded: a save finds another program's change against it and
  // merges against it. Whoever replaces it (a recovered edit) makes the next
  // save merge against the new one.
  merge_base loaded_base;
  HFONT text_font = nullptr;  // the text area's own font, freed with the form
  form_state state = form_state::building;
  // After the text, its tail and its base: the copies' thread reads those.
  unsaved_edits edits;

  editor_form() = default;
  editor_form(const editor_form&) = delete;
  editor_form& operator=(const editor_form&) = delete;
  ~editor_form();

  // Builds and shows the window, then loads the file; a file that cannot be
  // read ends the process with its error number. False when the window could
  // not be created (main_window.creation_error() says why). `instance` marks
  // the window as soon as it exists, before any box: a second start on the
  // same file finds it, or the box it shows.
  bool build_editor_form(std::wstring file_argument, single_instance* instance = nullptr);
  // A file that cannot be read, or that does not fit in memory (error 8),
  // ends the process with its error number.
  void load_file();
  // A save that fails says why in a box and keeps editing: the file is as it
  // was, the text and the caret too, and the user can simply try again.
  // When another program changed the file since it was loaded (as compared
  // with loaded_base), the save merges both sides' changes. Running out of
  // memory fails the save the same way (error 8).
  void save_and_exit();
  void discard_and_exit();

  // Asks whether to take the recovered edits when a copy of them exists;
  // true when they are now in the text area. `file_exists`: the file itself
  // could be read. `error`: the recovered text did not fit the text area
  // (ERROR_NOT_ENOUGH_MEMORY), a load error; the copy stays.
  bool offer_recovery(bool file_exists, DWORD& error);
  void on_text_changed();
  void on_end_session(bool ending, LPARAM how);
  void register_restart() const;

  void on_command(unsigned id);
  void on_size();
  void set_text_font();  // 宋体 14 at the window's DPI
  bool handle_message(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
  bool translate_message(MSG& message) override {
    return finder.translate_message(message) || replacer.translate_message(message) || lines.translate_message(message);
  }

 private:
  bool create_main_window();
  void add_status_bar();
  void add_menu_bar();
  void add_text_area();
  // The load's steps: the file, or recovered edits of it, into the text
  // area; the system's error number, 0 when it shows.
  DWORD show_file_or_copy(bool& recovered);
  DWORD show_file(bool& recovered);
  DWORD show_loaded(std::string bytes, bool& recovered);
  DWORD show_decoded(std::string text);
  [[noreturn]] void fail_to_load(DWORD error);
  // The file as it is now, after the repair of a killed save, which is told
  // first: the file is read only after a repair that could check it.
  file_read read_after_repair();
  bool recovery_accepted(const found_recovery& found, const merge_base& base, bool file_exists);
  DWORD take_recovered(found_recovery& found, merge_base base, bool file_exists);
  // edited_text, for the copies
  size_t length_in_units() override;
  recovery_snapshot snapshot(const recovery_place& place, std::string buffer) override;
  std::string base_payload() override;

  // The text as GBK; false when it holds what GBK cannot (said where).
  bool encoded_text(std::string& text);
  // Saves, looking again while another program writes the file meanwhile.
  // False when it ended without closing (said why).
  bool try_to_save(const std::string& text);
  // What one look of a save found and kept.
  struct save_attempt {
    bool recreate_asked = false;  // the user agreed to make the missing file anew
    bool told = false;            // the user declined, or a box said why not
    std::optional<line_merge_result> merged;  // another program's change, merged
    std::wstring copy;                        // the file's content before the save, kept beside it
    std::string joined;                       // the text and the bytes after 0x1A, when there are some
  };
  // The bytes to write over the file as read now: the text, merged with
  // another program's change when there was one. Cancelled when the user
  // declines (a conflict, a file to make anew) or the side copy fails.
  new_content content_to_save(const file_read& now, const std::string& text, save_attempt& attempt);
  static new_content declined(save_attempt& attempt);
  // `text` with the bytes after 0x1A that were not shown (in `joined` when there are some).
  std::string_view with_tail(const std::string& text, std::string& joined) const;
  void report_update_failure(const update_result& saved);
  void notify_reload(const std::wstring& name);
  void report_read_failure(DWORD error);
  bool recreate_confirmed();
  bool conflict_accepted(const line_merge_result& merged);
  void tell_merged(const line_merge_result& merged, const std::wstring& copy);
  void tell_file_keeps_changing();
  void refuse_unencodable(size_t index, size_t line, char32_t code_point);
  // A stray lead byte's stand-in at `index` that `next` would complete to `paired` on saving.
  void refuse_pairing_stand_in(size_t index, size_t line, char16_t stand_in, char16_t next, char16_t paired);
  // `journal_path`: where the old content is when it could not be put back.
  void report_save_failure(const wchar_t* what, DWORD error, const std::wstring& journal_path = {});
  void leave();  // after a save or a discard: the copies go, then the window
  bool on_command_message(WPARAM wparam, LPARAM lparam);
  void on_destroy();
  bool takes_commands() const { return state == form_state::editing || state == form_state::editing_without_file; }
};

}  // namespace sy
