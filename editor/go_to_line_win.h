#pragma once
// Ctrl+G: a small box of the editor's own asks for a line number, and the
// caret goes to the start of that line, scrolled into view. The box is
// modal to the editor (the editor is disabled while it is up) and is made in
// code, at the window's display scale, like the rest of the program.
// Line numbers count from 1, as the user reads them and as the editor's
// boxes name them.

#include "ui/multiline_edit.h"
#include "ui/window.h"

#include <windows.h>

namespace sy {

// Puts the caret at the start of line `line` (from 1) and scrolls it into
// view; false, and nothing moves, when the text has no such line.
bool go_to_line(const multiline_edit& text_area, int line);

class go_to_line_box : message_handler {
 public:
  static constexpr int NUMBER_FIELD_ID = 0x300;

  go_to_line_box() = default;
  go_to_line_box(const go_to_line_box&) = delete;
  go_to_line_box& operator=(const go_to_line_box&) = delete;
  ~go_to_line_box();

  // Shows the box over `owner` and disables the owner, with `current_line`
  // in the field, selected. False when the box could not be made.
  bool open(HWND owner, int current_line, int line_count);
  // Handles messages until the box is answered; the line chosen, or 0 when
  // it was cancelled. A quit message on the way cancels it and is kept for
  // the program's own loop.
  int run_modal();

  bool is_open() const { return window_.handle() != nullptr; }
  HWND handle() const { return window_.handle(); }
  HWND number_field() const { return field_; }
  int answer() const { return answer_; }

 private:
  bool handle_message(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
  void on_ok();
  void close(int answer);

  top_window window_;
  HWND owner_ = nullptr;
  HWND field_ = nullptr;
  HWND cancel_button_ = nullptr;
  int line_count_ = 0;
  int answer_ = 0;
};

// The key Ctrl+G for the editor's window and its text area.
class line_jumper {
 public:
  line_jumper() = default;
  line_jumper(const line_jumper&) = delete;
  line_jumper& operator=(const line_jumper&) = delete;
  ~line_jumper();

  void attach(HWND owner, multiline_edit text_area);
  // For the message loop, before a message is dispatched.
  bool translate_message(MSG& message);
  // For the owner's window procedure: the key's command.
  bool handle_message(UINT message, WPARAM wparam, LPARAM lparam);
  // Asks for the line in the box, then goes there.
  void ask_and_go();

 private:
  HWND owner_ = nullptr;
  multiline_edit text_area_;
  HACCEL keys_ = nullptr;
};

}  // namespace sy
