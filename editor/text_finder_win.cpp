#include "editor/text_finder_win.h"

#include "editor/editor_commands.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace sy {
namespace {

struct selection {
  DWORD start = 0, end = 0;
};

selection selection_of(HWND edit) {
  selection s;
  SendMessageW(edit, EM_GETSEL, WPARAM(&s.start), LPARAM(&s.end));
  return s;
}

const wchar_t* wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

}  // namespace

// The dialogs' library is loaded the first time one of them opens, not with
// the program: with it come the shell's and the printing system's
// libraries, which every load of a table would pay for dialogs that most
// runs never open. Taken from the system directory by its full path.
using find_replace_function = HWND(WINAPI*)(FINDREPLACEW*);

find_replace_function find_replace_function_named(const char* name) {
  static const HMODULE library = []() -> HMODULE {
    wchar_t system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    return LoadLibraryW((std::wstring(system, length) + L"\\comdlg32.dll").c_str());
  }();
  if (!library) return nullptr;
  return reinterpret_cast<find_replace_function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

find_replace_box::~find_replace_box() {
  if (keys_) DestroyAcceleratorTable(keys_);
}

void find_replace_box::attach(HWND owner, const ACCEL* keys, int key_count) {
  owner_ = owner;
  keys_ = CreateAcceleratorTableW(const_cast<ACCEL*>(keys), key_count);
  find_message_ = RegisterWindowMessageW(FINDMSGSTRINGW);
}

bool find_replace_box::translate_message(MSG& message) {
  if (dialog_ && IsDialogMessageW(dialog_, &message)) return true;
  if (!keys_ || !owner_ || (message.hwnd != owner_ && !IsChild(owner_, message.hwnd))) return false;
  return TranslateAcceleratorW(owner_, keys_, &message) != 0;
}

const FINDREPLACEW* find_replace_box::request_of(UINT message, LPARAM lparam) {
  if (message != find_message_ || find_message_ == 0) return nullptr;
  const auto* request = reinterpret_cast<const FINDREPLACEW*>(lparam);
  if (request != &request_) return nullptr;
  if (request->Flags & FR_DIALOGTERM) dialog_ = nullptr;
  return request;
}

bool find_replace_box::activate() const {
  if (dialog_) SetActiveWindow(dialog_);
  return dialog_ != nullptr;
}

void find_replace_box::open(const char* function, const std::u16string& word, bool match_case,
                            wchar_t* replace_with) {
  const size_t length = std::min(word.size(), WORD_ROOM - 1);
  std::copy(word.begin(), word.begin() + ptrdiff_t(length), find_what_);
  find_what_[length] = L'\0';

  request_ = FINDREPLACEW{};
  request_.lStructSize = sizeof request_;
  request_.hwndOwner = owner_;
  request_.lpstrFindWhat = find_what_;
  request_.wFindWhatLen = WORD(WORD_ROOM);
  if (replace_with) {
    request_.lpstrReplaceWith = replace_with;
    request_.wReplaceWithLen = WORD(WORD_ROOM);
  }
  // Whole words mean nothing in a table of codes and hanzi; Replace
  // searches towards the end only, as it does everywhere.
  request_.Flags = FR_DOWN | FR_HIDEWHOLEWORD | (match_case ? FR_MATCHCASE : 0);
  const find_replace_function make = find_replace_function_named(function);
  dialog_ = make ? make(&request_) : nullptr;
}

void find_replace_box::close() const {
  if (dialog_) SendMessageW(dialog_, WM_COMMAND, IDCANCEL, 0);
}

void text_finder::attach(HWND owner, multiline_edit text_area) {
  text_area_ = text_area;
  const ACCEL keys[] = {
      {FVIRTKEY | FCONTROL, 'F', FIND_COMMAND},
      {FVIRTKEY, VK_F3, FIND_NEXT_COMMAND},
      {FVIRTKEY | FSHIFT, VK_F3, FIND_PREVIOUS_COMMAND},
      // The edit control of older systems, and Wine's, has no key for this.
      {FVIRTKEY | FCONTROL, 'A', SELECT_ALL_COMMAND},
  };
  box_.attach(owner, keys, int(std::size(keys)));
}

bool text_finder::translate_message(MSG& message) { return box_.translate_message(message); }

bool text_finder::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  if (const FINDREPLACEW* request = box_.request_of(message, lparam)) {
    if (!(request->Flags & FR_DIALOGTERM) && (request->Flags & FR_FINDNEXT)) {
      last_search_ = box_.word();
      match_case_ = (request->Flags & FR_MATCHCASE) != 0;
      find((request->Flags & FR_DOWN) != 0);
    }
    return true;
  }
  if (message != WM_COMMAND || lparam != 0) return false;
  switch (LOWORD(wparam)) {
    case FIND_COMMAND: open_dialog(); return true;
    case FIND_NEXT_COMMAND: find(true); return true;
    case FIND_PREVIOUS_COMMAND: find(false); return true;
    case SELECT_ALL_COMMAND: select_all(); return true;
  }
  return false;
}

std::u16string text_finder::word_to_start_with() const {
  // A one-line selection is what the user means to look for; otherwise the
  // last search comes back.
  const selection s = selection_of(text_area_.handle());
  std::u16string start = text_area_.with_text([&](std::u16string_view text) {
    if (s.end <= s.start || s.end > text.size() || s.end - s.start >= find_replace_box::WORD_ROOM) return std::u16string();
    const std::u16string_view selected = text.substr(s.start, s.end - s.start);
    if (selected.find_first_of(u"\r\n") != std::u16string_view::npos) return std::u16string();
    return std::u16string(selected);
  });
  return start.empty() ? last_search_ : start;
}

void text_finder::open_dialog() {
  if (!box_.activate()) box_.open("FindTextW", word_to_start_with(), match_case_);
}

bool text_finder::find(bool down, HWND box_owner) {
  if (last_search_.empty()) {
    open_dialog();
    return false;
  }
  HWND edit = text_area_.handle();
  const selection s = selection_of(edit);
  const text_match match = text_area_.with_text([&](std::u16string_view text) {
    return find_in_text(text, search_request{last_search_, match_case_, down}, down ? s.end : s.start);
  });
  if (!match.found()) {
    say_not_found(down, box_owner);
    return false;
  }
  SendMessageW(edit, EM_SETSEL, match.start, match.end);
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
  return true;
}

void text_finder::select_all() const { SendMessageW(text_area_.handle(), EM_SETSEL, 0, -1); }

void text_finder::say_not_found(bool down, HWND box_owner) const {
  // No wrap-around: the message tells which way the search ran out, and the
  // user can go on from the other end (Ctrl+Home or Ctrl+End, then F3).
  const std::u16string message =
      std::u16string(down ? u"往下找不到“" : u"往上找不到“") + quoted_word(last_search_) + u"”。";
  if (!box_owner) box_owner = box_.box_owner();
  MessageBoxW(box_owner, wide(message), L"信息", MB_OK | MB_ICONINFORMATION);
}

}  // namespace sy
