#include "editor/text_replacer_win.h"

#include "editor/core/text_replace.h"
#include "editor/editor_commands.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace sy {
namespace {

const wchar_t* wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

std::u16string from_wide(const wchar_t* text) { return reinterpret_cast<const char16_t*>(text); }

}  // namespace

void text_replacer::attach(HWND owner, multiline_edit text_area, text_finder& finder) {
  text_area_ = text_area;
  finder_ = &finder;
  // Without the key the edit control would take Ctrl+H as a backspace.
  const ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'H', REPLACE_COMMAND}};
  box_.attach(owner, keys, int(std::size(keys)));
}

bool text_replacer::translate_message(MSG& message) { return box_.translate_message(message); }

bool text_replacer::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  if (const FINDREPLACEW* request = box_.request_of(message, lparam)) {
    if (request->Flags & FR_DIALOGTERM) return true;
    finder_->set_search(box_.word(), (request->Flags & FR_MATCHCASE) != 0);
    if (request->Flags & FR_FINDNEXT) finder_->find(true, box_.dialog());
    else if (request->Flags & FR_REPLACE) replace(from_wide(replace_with_));
    else if (request->Flags & FR_REPLACEALL) say_replaced(replace_all(from_wide(replace_with_)), from_wide(replace_with_));
    return true;
  }
  if (message != WM_COMMAND || lparam != 0) return false;
  switch (LOWORD(wparam)) {
    case REPLACE_COMMAND: open_dialog(); return true;
    case FIND_COMMAND: box_.close(); return false;  // Find opens in its place
  }
  return false;
}

void text_replacer::open_dialog() {
  if (box_.activate()) return;
  if (HWND find = finder_->dialog()) SendMessageW(find, WM_COMMAND, IDCANCEL, 0);
  box_.open("ReplaceTextW", finder_->word_to_start_with(), finder_->match_case(), replace_with_);
}

void text_replacer::replace(const std::u16string& replacement) {
  HWND edit = text_area_.handle();
  DWORD start = 0, end = 0;
  SendMessageW(edit, EM_GETSEL, WPARAM(&start), LPARAM(&end));
  const bool occurrence = text_area_.with_text([&](std::u16string_view text) {
    return end > start && end <= text.size() &&
           is_occurrence(text.substr(start, end - start), finder_->word(), finder_->match_case());
  });
  // A selection that is no occurrence stays: the user first sees the one
  // that will be replaced.
  if (occurrence) SendMessageW(edit, EM_REPLACESEL, TRUE, LPARAM(wide(replacement)));
  finder_->find(true, box_.dialog());
}

size_t text_replacer::replace_all(const std::u16string& replacement) {
  HWND edit = text_area_.handle();
  replace_all_plan plan = text_area_.with_text([&](std::u16string_view text) {
    return plan_replace_all(text, finder_->word(), finder_->match_case(), replacement);
  });
  if (plan.count == 0) return 0;
  // The span goes out and its new text comes in at the same place: the
  // control keeps the two as one step of its own undo, as when typing over
  // a selection, so one Ctrl+Z takes the whole Replace All back. Two steps
  // rather than one EM_REPLACESEL of the span: Wine's edit control matches
  // every old line against the new text when a replacement changes the
  // length throughout, and lays out a large table far slower that way than
  // when it drops the old lines and lays out new ones, as at a load. The
  // window is drawn once, after.
  SendMessageW(edit, WM_SETREDRAW, FALSE, 0);
  SendMessageW(edit, EM_SETSEL, WPARAM(plan.start), LPARAM(plan.end));
  SendMessageW(edit, EM_REPLACESEL, TRUE, LPARAM(L""));
  if (!plan.new_span.empty()) SendMessageW(edit, EM_REPLACESEL, TRUE, LPARAM(wide(plan.new_span)));
  SendMessageW(edit, WM_SETREDRAW, TRUE, 0);
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
  RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  return plan.count;
}

void text_replacer::say_replaced(size_t count, const std::u16string& replacement) const {
  const std::u16string word = u"“" + quoted_word(finder_->word()) + u"”";
  std::u16string message;
  if (count == 0) {
    message = u"全文找不到" + word + u"，没有替换。";
  } else {
    const std::string number = std::to_string(count);
    const std::u16string n(number.begin(), number.end());
    message = replacement.empty() ? u"已删去 " + n + u" 处" + word + u"。"
                                  : u"已将 " + n + u" 处" + word + u"替换为“" + quoted_word(replacement) + u"”。";
  }
  MessageBoxW(box_.box_owner(), wide(message), L"信息", MB_OK | MB_ICONINFORMATION);
}

}  // namespace sy
