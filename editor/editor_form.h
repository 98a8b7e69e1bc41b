#pragma once
// The editor's one window: a menu bar with two commands, the text area and a
// status line. It edits the file named on the command line, writes it back
// on "存盘退出" and tells the input method to read it again.

#include "editor/core/line_merge.h"
#include "editor/recovery_win.h"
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

// The copies' thread reports each write with this message (wparam: the error, 0 when written).
constexpr UINT RECOVERY_WRITTEN = WM_APP + 1;

struct editor_form : message_handler {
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
  bool file_loaded = false;      // the file was read: only then is there something to save to
  bool taking_commands = false;  // once built and loaded; never while a load error is shown

  // Unsaved edits (editor_recovery.cpp). The text counts as modified from the
  // first change after it was loaded, or once recovered edits are put in;
  // a few seconds after the last change a recovery copy keeps it outside the
  // file, until a save or a confirmed discard removes it.
  bool modified = false;
  bool copy_current = true;      // the newest change is in the recovery copy, or on its way there
  bool told_copy_failure = false;  // a copy that could not be written is told once
  bool old_copy_waits = false;   // an earlier session's copy could not be read: it waits, this one writes none
  bool missing_at_load = false;  // recovered edits of a file that did not exist: saving creates it
  bool leaving = false;          // saved or discarded: the edits need no copy any more
  bool blocking_shutdown = false;
  recovery_place recovery;
  recovery_writer recovery_copies;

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
  void write_recovery_copy();  // the text as it is now, written on the copies' own thread
  void on_recovery_written(DWORD error);
  void write_copy_before_leaving(DWORD timeout_ms);
  void forget_recovery();      // the edits are saved or given up
  void on_query_end_session();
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
  // The file, or recovered edits of it, into the text area: the system's
  // error number, 0 when it shows. The file is read after the repair of a
  // killed save, and only when that repair could check it.
  DWORD show_file(bool& recovered);
  void tell_copy_unreadable(DWORD error);
  // The text as GBK; false when it holds what GBK cannot (said where).
  bool encoded_text(std::string& text);
  // One save: read, merge, write, again while another program writes in
  // between. False when it ended without closing (said why).
  bool try_to_save(std::string& text);
  // What one try of a save found and kept.
  struct save_attempt {
    bool recreate_asked = false;  // the user agreed to make the missing file anew
    bool copy_error_told = false;
    std::optional<line_merge_result> merged;  // another program's change, merged
    std::wstring copy;                        // the file's content before the save, kept beside it
  };
  // The bytes to write over the file as read now; cancelled when the user
  // declines (a conflict, a file to make anew) or the side copy fails.
  new_content content_to_save(const file_read& now, const std::string& text, save_attempt& attempt);
  bool report_update_failure(const update_result& saved);  // false when it told a failure
  void tell_merged(const line_merge_result& merged, const std::wstring& copy);
  void notify_reload(const std::wstring& name);
  bool recreate_confirmed();
  bool conflict_accepted(const line_merge_result& merged);
  void refuse_unencodable(size_t index, size_t line, char32_t code_point);
  // A stray lead byte's stand-in at `index` that `next` would complete to `paired` on saving.
  void refuse_pairing_stand_in(size_t index, size_t line, char16_t stand_in, char16_t next, char16_t paired);
  // `journal_path`: where the old content is when it could not be put back.
  void report_save_failure(const wchar_t* what, DWORD error, const std::wstring& journal_path = {});
};

}  // namespace sy
