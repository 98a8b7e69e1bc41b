#pragma once
// Finding words in a long table with the keys every editor has: Ctrl+F opens
// the system's Find dialog, F3 and Shift+F3 find the next and the previous
// occurrence of the last search without it, Ctrl+A selects the whole text.
// These are keys only; the menu bar keeps its two commands.
//
// The search reads the edit control's own buffer in place: a table of many
// megabytes is not copied for each search.

#include "editor/core/text_search.h"
#include "ui/multiline_edit.h"

#include <windows.h>
#include <commdlg.h>

#include <string>
#include <utility>

namespace sy {

// What Find and Replace share: the system's modeless dialog, owned by the
// window, the keys of that window that go with it, and the requests the
// dialog sends (FINDMSGSTRING, one message for both dialogs).
class find_replace_box {
 public:
  static constexpr size_t WORD_ROOM = 256;  // the dialog's text boxes, their ending zero included

  find_replace_box() = default;
  find_replace_box(const find_replace_box&) = delete;
  find_replace_box& operator=(const find_replace_box&) = delete;
  ~find_replace_box();

  void attach(HWND owner, const ACCEL* keys, int key_count);
  // The dialog's own keyboard, then the keys for the owner and its controls.
  bool translate_message(MSG& message);
  // This dialog's request when `message` is one (the other dialog's is not);
  // one that tells the dialog's end (FR_DIALOGTERM) forgets the dialog.
  const FINDREPLACEW* request_of(UINT message, LPARAM lparam);
  // True when the dialog is open: it is activated.
  bool activate() const;
  // Opens the dialog that `function` of the dialogs' library makes
  // ("FindTextW", "ReplaceTextW") with `word`, searching towards the end;
  // `replace_with`, Replace's second text box, of WORD_ROOM units.
  void open(const char* function, const std::u16string& word, bool match_case, wchar_t* replace_with = nullptr);
  // As the dialog's own 取消: it tells its end and goes.
  void close() const;

  HWND owner() const { return owner_; }
  HWND dialog() const { return dialog_; }
  // Where a box about a search goes: over the dialog while it is open.
  HWND box_owner() const { return dialog_ ? dialog_ : owner_; }
  std::u16string word() const { return reinterpret_cast<const char16_t*>(find_what_); }

 private:
  HWND owner_ = nullptr;
  HACCEL keys_ = nullptr;
  UINT find_message_ = 0;
  HWND dialog_ = nullptr;
  FINDREPLACEW request_{};  // the dialog's state; it must live as long as the dialog
  wchar_t find_what_[WORD_ROOM]{};
};

class text_finder {
 public:
  text_finder() = default;
  text_finder(const text_finder&) = delete;
  text_finder& operator=(const text_finder&) = delete;

  // The window whose keys these are (it owns the dialog) and its text area.
  void attach(HWND owner, multiline_edit text_area);

  // For the message loop, before a message is dispatched: the keys above for
  // the owner and its controls, the dialog's own keyboard for the dialog.
  bool translate_message(MSG& message);
  // For the owner's window procedure: the key commands and the dialog's requests.
  bool handle_message(UINT message, WPARAM wparam, LPARAM lparam);

  // Opens the dialog with the selection (when it is one line) or the last
  // search; when it is open already, activates it.
  void open_dialog();
  // Selects the next occurrence of the last search towards the end (down) or
  // the start and scrolls it into view. When there is none, says so (in a
  // box owned by `box_owner`, else by the dialog or the window) and keeps
  // the selection; false then.
  bool find(bool down, HWND box_owner = nullptr);
  void select_all() const;

  HWND dialog() const { return box_.dialog(); }

  // The search that F3 repeats, shared with the Replace dialog.
  const std::u16string& word() const { return last_search_; }
  bool match_case() const { return match_case_; }
  void set_search(std::u16string word, bool match_case) {
    last_search_ = std::move(word);
    match_case_ = match_case;
  }
  // What a dialog opens with: the selection when it is one line, else the last search.
  std::u16string word_to_start_with() const;

 private:
  void say_not_found(bool down, HWND box_owner) const;

  find_replace_box box_;  // the Find dialog
  multiline_edit text_area_;
  std::u16string last_search_;
  bool match_case_ = false;
};

}  // namespace sy
