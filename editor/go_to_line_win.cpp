/*
 * Ctrl+G in the editor: line_jumper turns the key into GO_TO_LINE_COMMAND, answers that command by
 * opening a go_to_line_box over the owner and running its own message loop, then moves the caret
 * with go_to_line. The box disables the owner while it is open, and close enables it again before
 * destroying the box, so close runs on every way out: a valid number, Cancel, the close button, a
 * quit message or the destructor. run_modal returns the chosen line, or 0.
 */
#include "editor/go_to_line_win.h"

#include "editor/core/line_number.h"
#include "editor/editor_commands.h"
#include "ui/controls.h"

#include <string>

namespace sy {
namespace {

constexpr char BOX_CLASS[] = "sy_go_to_line_box";
constexpr char BOX_TITLE[] = "转到行";
// The box as at 96 DPI: a label, the field below it, the two buttons at the
// bottom right.
constexpr SIZE BOX_CLIENT{240, 98};
constexpr int MARGIN = 12;
constexpr int FIELD_TOP = 32;
constexpr int BUTTON_TOP = 62, BUTTON_WIDTH = 72, BUTTON_HEIGHT = 24, BUTTON_GAP = 8;
constexpr int LONGEST_NUMBER = 12;  // characters the field takes: every line number, with room for spaces

std::wstring number_text(long long n) { return std::to_wstring(n); }

// The text area's line of the caret, from 1.
int caret_line(HWND edit) { return int(SendMessageW(edit, EM_LINEFROMCHAR, WPARAM(-1), 0)) + 1; }

}  // namespace

bool go_to_line(const multiline_edit& text_area, int line) {
  HWND edit = text_area.handle();
  if (line < 1 || line > int(SendMessageW(edit, EM_GETLINECOUNT, 0, 0))) return false;
  const LRESULT start = SendMessageW(edit, EM_LINEINDEX, WPARAM(line - 1), 0);
  // A negative start means the control found no such line.
  if (start < 0) return false;
  SendMessageW(edit, EM_SETSEL, WPARAM(start), start);
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
  return true;
}

go_to_line_box::~go_to_line_box() {
  if (is_open()) close(0);
}

// The owner and the count are kept for on_ok and close, and the answer is cleared so that a box
// closed without a valid number returns 0.
bool go_to_line_box::open(HWND owner, int current_line, int line_count) {
  owner_ = owner;
  line_count_ = line_count;
  answer_ = 0;
  if (!window_.create(*this, BOX_CLASS, BOX_TITLE, 0, WS_POPUP | WS_CAPTION | WS_SYSMENU,
                      WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE, first_place::centred_on_screen(BOX_CLIENT), owner)) {
    return false;
  }
  HWND box = window_.handle();
  window_.set_font("宋体", 12);
  const std::string range = "行号（1 到 " + std::to_string(line_count) + "）：";
  label::create(box, range.c_str(), MARGIN, MARGIN + 2);
  field_ = number_edit::create(box, MARGIN, FIELD_TOP, BOX_CLIENT.cx - 2 * MARGIN).handle();
  // IsDialogMessageW and handle_message go by these IDs.
  SetWindowLongPtrW(field_, GWLP_ID, NUMBER_FIELD_ID);
  SendMessageW(field_, EM_LIMITTEXT, LONGEST_NUMBER, 0);
  const int cancel_left = BOX_CLIENT.cx - MARGIN - BUTTON_WIDTH;
  HWND ok = push_button::create(box, "确定", cancel_left - BUTTON_GAP - BUTTON_WIDTH, BUTTON_TOP, BUTTON_WIDTH,
                                BUTTON_HEIGHT)
                .handle();
  SetWindowLongPtrW(ok, GWLP_ID, IDOK);
  // Gives 确定 the default button's border.
  SendMessageW(ok, BM_SETSTYLE, BS_DEFPUSHBUTTON, FALSE);
  cancel_button_ = push_button::create(box, "取消", cancel_left, BUTTON_TOP, BUTTON_WIDTH, BUTTON_HEIGHT).handle();
  SetWindowLongPtrW(cancel_button_, GWLP_ID, IDCANCEL);

  // Over the middle of the editor, wherever it stands.
  RECT owner_rect{}, box_rect{};
  GetWindowRect(owner, &owner_rect);
  GetWindowRect(box, &box_rect);
  const int width = box_rect.right - box_rect.left, height = box_rect.bottom - box_rect.top;
  // Example: an owner from x 100 to 900 with a box 250 wide puts the box at (100 + 900 − 250) / 2
  // = 375.
  SetWindowPos(box, nullptr, (owner_rect.left + owner_rect.right - width) / 2,
               (owner_rect.top + owner_rect.bottom - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  // The caret's line is selected, so typing replaces it.
  SetWindowTextW(field_, number_text(current_line).c_str());
  SendMessageW(field_, EM_SETSEL, 0, -1);
  // Modal: the editor takes no input until the box is answered.
  EnableWindow(owner, FALSE);
  ShowWindow(box, SW_SHOW);
  SetFocus(field_);
  return true;
}

// This nested loop takes all of the thread's messages, so the editor still paints. It ends when
// close destroys the box. WM_QUIT closes the box and is posted again, because the outer loop would
// otherwise never see it. An error from GetMessageW only closes the box.
int go_to_line_box::run_modal() {
  while (is_open()) {
    MSG message{};
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) {
      close(0);
      if (got == 0) PostQuitMessage(int(message.wParam));
      break;
    }
    // Tab, Enter and Esc as in any dialog.
    if (IsDialogMessageW(window_.handle(), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return answer_;
}

bool go_to_line_box::handle_message(UINT message, WPARAM wparam, LPARAM, LRESULT& result) {
  result = 0;
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) on_ok();
      else if (LOWORD(wparam) == IDCANCEL) close(0);
      else return false;
      return true;
    case DM_GETDEFID:
      // Enter presses the button that has the focus, else 确定.
      result = MAKELRESULT(GetFocus() == cancel_button_ ? IDCANCEL : IDOK, DC_HASDEFID);
      return true;
    // The close button and Alt+F4 answer 0, as Cancel does.
    case WM_CLOSE: close(0); return true;
  }
  return false;
}

void go_to_line_box::on_ok() {
  // The buffer has one more character for the terminating null that GetWindowTextW writes; the
  // resize keeps only the characters copied.
  std::wstring typed(size_t(GetWindowTextLengthW(field_)) + 1, L'\0');
  typed.resize(size_t(GetWindowTextW(field_, &typed[0], int(typed.size()))));
  const long long line = parse_line_number(std::u16string(typed.begin(), typed.end()));
  // Only this range check admits an answer; the parser's other results only choose the message
  // below.
  if (line >= 1 && line <= line_count_) {
    close(int(line));
    return;
  }
  // Refused: the box stays, with the number selected for typing over.
  const std::wstring range = L"请输入 1 到 " + number_text(line_count_) + L" 之间的行号。";
  // A number that parsed but is out of range, such as 9 in a 5-line file, is named in the message.
  const std::wstring message =
      line == NOT_A_LINE_NUMBER ? range
      : line == LINE_NUMBER_TOO_LARGE ? L"没有这一行。这个文件共有 " + number_text(line_count_) + L" 行，" + range
                                      : L"没有第 " + number_text(line) + L" 行。这个文件共有 " +
                                            number_text(line_count_) + L" 行，" + range;
  MessageBoxW(window_.handle(), message.c_str(), L"转到行", MB_OK | MB_ICONINFORMATION);
  SetFocus(field_);
  SendMessageW(field_, EM_SETSEL, 0, -1);
}

void go_to_line_box::close(int answer) {
  answer_ = answer;
  // The owner first, so that it is the window activated when the box goes.
  if (owner_) EnableWindow(owner_, TRUE);
  window_.destroy();
  // The handles are cleared because the children go with the box.
  field_ = cancel_button_ = nullptr;
}

line_jumper::~line_jumper() {
  if (keys_) DestroyAcceleratorTable(keys_);
}

void line_jumper::attach(HWND owner, multiline_edit text_area) {
  owner_ = owner;
  text_area_ = text_area;
  ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'G', GO_TO_LINE_COMMAND}};
  keys_ = CreateAcceleratorTableW(keys, 1);
}

bool line_jumper::translate_message(MSG& message) {
  // Only messages for the owner or its children are translated: the box is an owned popup, not a
  // child, so Ctrl+G inside it does not open another.
  if (!keys_ || !owner_ || (message.hwnd != owner_ && !IsChild(owner_, message.hwnd))) return false;
  return TranslateAcceleratorW(owner_, keys_, &message) != 0;
}

bool line_jumper::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  // An lparam of 0 means the command came from a menu or an accelerator, not from a control.
  if (message != WM_COMMAND || lparam != 0 || LOWORD(wparam) != GO_TO_LINE_COMMAND) return false;
  ask_and_go();
  return true;
}

void line_jumper::ask_and_go() {
  HWND edit = text_area_.handle();
  go_to_line_box box;
  if (!box.open(owner_, caret_line(edit), int(SendMessageW(edit, EM_GETLINECOUNT, 0, 0)))) return;
  const int line = box.run_modal();
  // 0 means the box was cancelled or closed.
  if (line > 0) go_to_line(text_area_, line);
}

}  // namespace sy
