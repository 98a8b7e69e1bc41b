#pragma once
// Ctrl+H: the system's Replace dialog over the editor's text. It shares the
// word and the match-case option with Find (text_finder), both ways: a word
// replaced is the word F3 finds next, and the dialog opens with the word
// Find would open with.
//   查找下一个   finds the next occurrence, as Find does;
//   替换         replaces the selection when it is an occurrence, then finds the next;
//   全部替换     replaces every occurrence in the text as one edit, which one
//                Ctrl+Z takes back, and says how many it replaced.
// The edits go through the edit control itself, so the text counts as
// modified and the recovery copy follows, as after typing.

#include "editor/text_finder_win.h"
#include "ui/multiline_edit.h"

#include <windows.h>
#include <commdlg.h>

#include <cstddef>
#include <string>

namespace sy {

class text_replacer {
 public:
  text_replacer() = default;
  text_replacer(const text_replacer&) = delete;
  text_replacer& operator=(const text_replacer&) = delete;

  // The window whose key Ctrl+H is (it owns the dialog), its text area and
  // the Find whose search the dialog shares.
  void attach(HWND owner, multiline_edit text_area, text_finder& finder);

  // For the message loop, before a message is dispatched.
  bool translate_message(MSG& message);
  // For the owner's window procedure, before the finder's: the key command
  // and the dialog's requests. Ctrl+F closes this dialog on its way to Find.
  bool handle_message(UINT message, WPARAM wparam, LPARAM lparam);

  // Opens the dialog (closing Find's: one of the two at a time); when it is
  // open already, activates it.
  void open_dialog();
  // 替换: replaces the selection with `replacement` when it is an occurrence
  // of the shared search, then finds the next one.
  void replace(const std::u16string& replacement);
  // 全部替换: every occurrence of the shared search from the start of the
  // text, as one undoable edit, without redrawing per occurrence; how many.
  size_t replace_all(const std::u16string& replacement);

  HWND dialog() const { return box_.dialog(); }

 private:
  void say_replaced(size_t count, const std::u16string& replacement) const;

  find_replace_box box_;  // the Replace dialog
  multiline_edit text_area_;
  text_finder* finder_ = nullptr;
  wchar_t replace_with_[find_replace_box::WORD_ROOM]{};  // the dialog's second text box, kept from one opening to the next
};

}  // namespace sy
