#pragma once
// The editor as a user meets it: started as its own process, its window
// found on the desktop, its menu commands chosen, its message boxes read and
// answered, and its end awaited with the exit code.
#include "tests/wine/support/process.h"
#include "tests/wine/support/windows.h"

#include <string>
#include <utility>

namespace sy_test {

// A path as one argument of a command line.
inline std::string in_quotes(const std::string& path) { return "\"" + path + "\""; }

class editor_process {
 public:
  // Starts edit.exe of program_dir() with `arguments` after the program
  // name, exactly as given (quote them as a caller would), in `work_dir`
  // (empty: ours).
  explicit editor_process(const std::string& arguments, const std::string& work_dir = "");

  // Its main window once the file is loaded and the message loop waits, or
  // null after the time-out.
  HWND wait_until_ready(DWORD timeout_ms = 30000);
  HWND main_window() const { return main_window_; }
  HWND text_area() const;
  std::u16string text() const;  // the text area's UTF-16 text
  // Characters in the status bar's field. Its text cannot be read from
  // another process (the message carries a pointer), its length can.
  size_t status_length() const;
  void type_text(const std::u16string& text) const;  // replaces the selection, as typing does
  // The text area's selection, start and end (texts below 65536 characters).
  std::pair<DWORD, DWORD> selection() const;
  // The window of the editor's thread that has the keyboard focus.
  HWND focus() const;

  // Chooses a menu command as a click on the menu bar would: WM_COMMAND with
  // the item's identifier, posted to the main window.
  void choose(UINT command) const;

  // A message box of this process with that caption, or null after the time-out.
  HWND wait_for_box(const std::string& caption, DWORD timeout_ms = 30000) const;
  HWND find_box(const std::string& caption) const;

  // True when it ended; exit_code() is then set.
  bool wait_for_exit(DWORD timeout_ms = 30000) { return process_.wait_for_exit(timeout_ms); }
  bool running() const { return process_.running(); }
  // Terminates it at once, as Task Manager does; its exit code.
  DWORD kill() { return process_.end(); }
  DWORD exit_code() const { return process_.exit_code(); }
  DWORD id() const { return process_.id(); }

 private:
  child_process process_;  // terminated by its handle if it still runs at the end
  bool names_a_file_;       // started with an argument: loaded once the status bar names the file
  HWND main_window_ = nullptr;
};

// A message box's text (its static control) and its answer by button.
std::string box_text(HWND box);
std::u16string box_wide_text(HWND box);
// IDOK, IDYES, IDNO; returns once the box is gone (true), or after 10 s with the box still there (false).
bool press_box_button(HWND box, int id);

}  // namespace sy_test
