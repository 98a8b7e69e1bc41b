// Finding words in a long table with the keyboard, as a user does it: keys
// sent with SendInput to the foreground window, which is the editor's, so
// they pass through its message loop and accelerators as real keys would.
#include "common/win/gbk_text.h"
#include "editor/editor_commands.h"
#include "editor/recovery_win.h"
#include "tests/wine/editor/editor_process.h"
#include "tests/wine/support/files.h"

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <utility>
#include <vector>

namespace {

// Wine's Find dialog is an ANSI window even when opened with FindTextW: its
// text passes through the ANSI code page, and on a system whose code page is
// not the Chinese one (an English or a UTF-8 one) hanzi in it come and go
// with timing, as "?" or intact. Windows keeps the text in UTF-16, and the
// editor searches in UTF-16 either way; there the hanzi cases skip, and
// CTest registers them apart so that its summary counts the skip.
bool wine_find_dialog_mangles_hanzi() { return sy_test::running_under_wine() && GetACP() != 936; }

using sy_test::editor_process;
using sy_test::temp_directory;

constexpr int FIND_TEXT_BOX_ID = 0x480;  // edt1 of the system's Find dialog
constexpr DWORD WAIT_MS = 10000;

// A code table of `lines` lines whose codes use the letters a to m only, so a
// word of later letters is found only where it is put.
std::string code_table(int lines, const std::vector<std::pair<int, std::string>>& put) {
  std::string bytes;
  uint32_t seed = 7;
  for (int line = 0; line < lines; ++line) {
    std::string code;
    for (const auto& p : put) {
      if (p.first == line) code = p.second;
    }
    if (code.empty()) {
      for (int i = 0; i < 4; ++i) {
        seed = seed * 1664525u + 1013904223u;
        code += char('a' + (seed >> 16) % 13);
      }
    }
    bytes += code + " 工\r\n";
  }
  return bytes;
}

// Where line `line` starts in the control's text: every line above is its
// code, a space, one hanzi and CR LF.
size_t offset_of_line(const std::string& table, int line) {
  size_t offset = 0, bytes = 0;
  for (int i = 0; i < line; ++i) {
    const size_t end = table.find("\r\n", bytes) + 2;
    offset += end - bytes - 1;  // the hanzi's two bytes are one unit
    bytes = end;
  }
  return offset;
}

std::pair<size_t, size_t> selection_of(HWND edit) {
  const auto both = static_cast<DWORD>(SendMessageW(edit, EM_GETSEL, 0, 0));  // both positions below 65536 here
  return {LOWORD(both), HIWORD(both)};
}

void send_keys(std::vector<INPUT> inputs) {
  ASSERT_EQ(SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT)), inputs.size());
}

INPUT key(WORD vk, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  // The scan code too: the system makes characters from it, as from a real key.
  input.ki.wScan = WORD(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

// A key pressed and released while `modifier` (0: none) is held.
void press(WORD vk, WORD modifier = 0) {
  std::vector<INPUT> inputs;
  if (modifier) inputs.push_back(key(modifier, false));
  inputs.push_back(key(vk, false));
  inputs.push_back(key(vk, true));
  if (modifier) inputs.push_back(key(modifier, true));
  send_keys(inputs);
}

// Characters typed as the system's input methods deliver them.
void type_characters(const std::u16string& text) {
  std::vector<INPUT> inputs;
  for (char16_t ch : text) {
    for (bool up : {false, true}) {
      INPUT input{};
      input.type = INPUT_KEYBOARD;
      input.ki.wScan = WORD(ch);
      input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
      inputs.push_back(input);
    }
  }
  send_keys(inputs);
}

template <typename Condition>
bool wait_until(Condition condition, DWORD timeout_ms = WAIT_MS) {
  const DWORD end = GetTickCount() + timeout_ms;
  while (!condition()) {
    if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
    Sleep(20);
  }
  return true;
}

// WM_GETTEXT itself: GetWindowText would give another process's control's
// caption as the system stored it, not what was typed into it.
std::u16string text_of(HWND window) {
  wchar_t text[512] = {};
  SendMessageW(window, WM_GETTEXT, 512, LPARAM(text));
  return reinterpret_cast<const char16_t*>(text);
}

std::u16string box_text_w(HWND box) {
  return text_of(GetDlgItem(box, 0xFFFF));  // a message box's static text
}

class editor_find_test : public testing::Test {
 protected:
  // Opens the table and makes the editor the foreground window, where keys go.
  void open(const std::string& bytes, const std::string& name = "shuoyun.usr") {
    path = dir / name;
    sy_test::write_bytes(path, bytes);
    editor = std::make_unique<editor_process>("\"" + path + "\"");
    ASSERT_TRUE(editor->wait_until_ready());
    activate(editor->main_window());
    click_text_area();
  }
  // A click into the text area gives it the keyboard focus, as a user's click
  // does, then Ctrl+Home takes the caret back to the start. The caret is put
  // at the end first, so that it moving to the clicked place shows the click
  // arrived (the start, where loading leaves it, would prove nothing).
  void click_text_area() {
    HWND edit = editor->text_area();
    const auto end = WPARAM(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0));
    ASSERT_GT(end, 0u);
    SendMessageW(edit, EM_SETSEL, end, LPARAM(end));
    ASSERT_TRUE(selected(end, end));
    RECT r{};
    GetWindowRect(edit, &r);
    SetCursorPos(r.left + 40, r.top + 40);
    INPUT click[2] = {};
    click[0].type = click[1].type = INPUT_MOUSE;
    click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ASSERT_EQ(SendInput(2, click, sizeof(INPUT)), 2u);
    ASSERT_TRUE(wait_until([&] {
      const auto now = selection_of(edit);
      return now.first == now.second && now.first != end;
    })) << "the click did not reach the text area";
    press(VK_HOME, VK_CONTROL);
    ASSERT_TRUE(selected(0, 0));
  }
  void activate(HWND window) {
    SetForegroundWindow(window);
    ASSERT_TRUE(wait_until([&] { return GetForegroundWindow() == window; }));
  }
  // The editor's Find dialog: its own, owned by the main window, with the text box.
  HWND find_dialog() const {
    const DWORD id = editor->id();
    HWND main = editor->main_window();
    return sy_test::find_top_level([&](HWND w) {
      return sy_test::process_of(w) == id && IsWindowVisible(w) && GetWindow(w, GW_OWNER) == main &&
             GetDlgItem(w, FIND_TEXT_BOX_ID) != nullptr;
    });
  }
  int find_dialogs() const {
    int count = 0;
    const DWORD id = editor->id();
    sy_test::find_top_level([&](HWND w) {
      if (sy_test::process_of(w) == id && GetDlgItem(w, FIND_TEXT_BOX_ID) != nullptr) ++count;
      return false;
    });
    return count;
  }
  testing::AssertionResult selected(size_t start, size_t end) {
    HWND edit = editor->text_area();
    const std::pair<size_t, size_t> wanted{start, end};
    if (wait_until([&] { return selection_of(edit) == wanted; })) return testing::AssertionSuccess();
    const auto now = selection_of(edit);
    return testing::AssertionFailure() << "selection " << now.first << ".." << now.second << ", wanted " << start
                                       << ".." << end;
  }
  // Waits for the one-line "not found" box, checks its owner and text, and answers it.
  void expect_not_found_box(HWND owner, const std::u16string& text) {
    HWND box = editor->wait_for_box("信息", WAIT_MS);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GetWindow(box, GW_OWNER), owner);
    EXPECT_EQ(box_text_w(box), text);
    sy_test::press_box_button(box, IDOK);
    ASSERT_TRUE(wait_until([&] { return !IsWindow(box); }));
  }

  temp_directory dir;
  std::string path;
  std::unique_ptr<editor_process> editor;
};

// The issue's own case: Ctrl+F, a word, Enter, Enter as in any editor, then
// F3 and Shift+F3 without the dialog, and the end of the occurrences.
TEST_F(editor_find_test, ctrl_f_a_word_enter_enter_then_f3_and_shift_f3) {
  const std::string table = code_table(2000, {{700, "wxyz"}, {1500, "wxyz"}, {1800, "WXYZ"}});
  const size_t first = offset_of_line(table, 700), second = offset_of_line(table, 1500),
               third = offset_of_line(table, 1800);
  ASSERT_LT(third + 4, 65536u) << "EM_GETSEL across processes gives 16 bits per position";
  ASSERT_NO_FATAL_FAILURE(open(table));
  HWND edit = editor->text_area();
  const std::u16string before = editor->text();

  press('F', VK_CONTROL);
  HWND dialog = nullptr;
  ASSERT_TRUE(wait_until([&] { return (dialog = find_dialog()) != nullptr; }));
  HWND box = GetDlgItem(dialog, FIND_TEXT_BOX_ID);
  EXPECT_EQ(text_of(box), u"");  // no selection and no search yet
  press('W'), press('X'), press('Y'), press('Z');
  ASSERT_TRUE(wait_until([&] { return text_of(box) == u"wxyz"; })) << "typed keys did not reach the dialog";

  press(VK_RETURN);
  EXPECT_TRUE(selected(first, first + 4));
  press(VK_RETURN);
  EXPECT_TRUE(selected(second, second + 4));
  EXPECT_LE(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 1500);
  EXPECT_GT(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 1400) << "the match was not scrolled into view";
  // Either case by default: the capitals of line 1800 are the next one.
  press(VK_RETURN);
  EXPECT_TRUE(selected(third, third + 4));
  press(VK_RETURN);
  ASSERT_NO_FATAL_FAILURE(expect_not_found_box(dialog, u"往下找不到“wxyz”。"));
  EXPECT_TRUE(selected(third, third + 4));

  press(VK_ESCAPE);
  ASSERT_TRUE(wait_until([&] { return find_dialog() == nullptr; }));
  ASSERT_NO_FATAL_FAILURE(activate(editor->main_window()));
  press(VK_F3, VK_SHIFT);
  EXPECT_TRUE(selected(second, second + 4));
  press(VK_F3, VK_SHIFT);
  EXPECT_TRUE(selected(first, first + 4));
  press(VK_F3, VK_SHIFT);
  ASSERT_NO_FATAL_FAILURE(expect_not_found_box(editor->main_window(), u"往上找不到“wxyz”。"));
  EXPECT_TRUE(selected(first, first + 4));
  press(VK_F3);
  EXPECT_TRUE(selected(second, second + 4));

  // A one-line selection starts the next search, a longer one does not; a
  // second Ctrl+F opens no second dialog.
  SendMessageW(edit, EM_SETSEL, 0, 3);  // part of the code of line 0
  const std::u16string start_of_line_0 = editor->text().substr(0, 3);
  press('F', VK_CONTROL);
  ASSERT_TRUE(wait_until([&] { return (dialog = find_dialog()) != nullptr; }));
  EXPECT_EQ(text_of(GetDlgItem(dialog, FIND_TEXT_BOX_ID)), start_of_line_0);
  press(VK_ESCAPE);
  ASSERT_TRUE(wait_until([&] { return find_dialog() == nullptr; }));
  ASSERT_NO_FATAL_FAILURE(activate(editor->main_window()));
  SendMessageW(edit, EM_SETSEL, 5, 12);  // across a line end
  press('F', VK_CONTROL);
  ASSERT_TRUE(wait_until([&] { return (dialog = find_dialog()) != nullptr; }));
  EXPECT_EQ(text_of(GetDlgItem(dialog, FIND_TEXT_BOX_ID)), u"wxyz");  // the last search made
  ASSERT_NO_FATAL_FAILURE(activate(editor->main_window()));
  press('F', VK_CONTROL);
  EXPECT_TRUE(wait_until([&] { return GetForegroundWindow() == dialog; }));
  EXPECT_EQ(find_dialogs(), 1);
  EXPECT_EQ(editor->text(), before) << "a key changed the text";
}

TEST_F(editor_find_test, ctrl_a_selects_all_and_types_nothing) {
  const std::string table = code_table(2000, {});
  ASSERT_NO_FATAL_FAILURE(open(table));
  const std::u16string before = editor->text();
  press('A', VK_CONTROL);
  EXPECT_TRUE(selected(0, before.size()));
  EXPECT_EQ(editor->text(), before);
  // The selection is what a typed key replaces.
  press('Q');
  EXPECT_TRUE(wait_until([&] { return editor->text() == u"q"; }));
}

// A search that starts from a one-line selection, with match case: the
// capital line is passed over.
TEST_F(editor_find_test, a_match_case_search_from_a_one_line_selection) {
  const std::string table = "abc 工\r\nAbc 朔云\r\nabc 朔云\r\n";
  ASSERT_NO_FATAL_FAILURE(open(table));
  HWND dialog = nullptr;
  SendMessageW(editor->text_area(), EM_SETSEL, 0, 3);
  press('F', VK_CONTROL);
  ASSERT_TRUE(wait_until([&] { return (dialog = find_dialog()) != nullptr; }));
  EXPECT_EQ(text_of(GetDlgItem(dialog, FIND_TEXT_BOX_ID)), u"abc");
  constexpr int MATCH_CASE_ID = 0x411;  // chx2
  SendMessageW(GetDlgItem(dialog, MATCH_CASE_ID), BM_CLICK, 0, 0);
  press(VK_RETURN);
  EXPECT_TRUE(selected(15, 18));
}

// The Find dialog takes a word of 255 characters; the box that says it is
// not there quotes its first 40 and "…", and fits on the screen.
TEST_F(editor_find_test, not_found_box_for_the_longest_word_fits_the_screen) {
  ASSERT_NO_FATAL_FAILURE(open(code_table(20, {})));
  press('F', VK_CONTROL);
  HWND dialog = nullptr;
  ASSERT_TRUE(wait_until([&] { return (dialog = find_dialog()) != nullptr; }));
  const std::u16string word(255, u'w');
  SendMessageW(GetDlgItem(dialog, FIND_TEXT_BOX_ID), WM_SETTEXT, 0, LPARAM(word.c_str()));
  ASSERT_EQ(text_of(GetDlgItem(dialog, FIND_TEXT_BOX_ID)), word);
  press(VK_RETURN);
  HWND box = editor->wait_for_box("信息", WAIT_MS);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box_text_w(box), u"往下找不到“" + word.substr(0, 40) + u"…”。");
  RECT r{};
  GetWindowRect(box, &r);
  EXPECT_LE(r.right - r.left, GetSystemMetrics(SM_CXSCREEN));
  sy_test::press_box_button(box, IDOK);
  ASSERT_TRUE(wait_until([&] { return !IsWindow(box); }));
}

// Hanzi in the dialog: a one-line selection of a hanzi starts the search
// with it, and a hanzi word typed as characters is found.
TEST_F(editor_find_test, hanzi_from_the_selection_and_typed_as_characters) {
  if (wine_find_dialog_mangles_hanzi()) GTEST_SKIP() << "Wine's Find dialog loses hanzi on code page " << GetACP();
  const std::string table = "abc 工\r\nAbc 朔云\r\nabc 朔云\r\n";
  ASSERT_NO_FATAL_FAILURE(open(table));
  SendMessageW(editor->text_area(), EM_SETSEL, 4, 5);  // the hanzi of line 0
  press('F', VK_CONTROL);
  HWND dialog = nullptr;
  ASSERT_TRUE(wait_until([&] { return (dialog = find_dialog()) != nullptr; }));
  EXPECT_EQ(text_of(GetDlgItem(dialog, FIND_TEXT_BOX_ID)), u"工");
  press(VK_ESCAPE);
  ASSERT_TRUE(wait_until([&] { return find_dialog() == nullptr; }));

  ASSERT_NO_FATAL_FAILURE(activate(editor->main_window()));
  SendMessageW(editor->text_area(), EM_SETSEL, 0, 0);
  press('F', VK_CONTROL);
  ASSERT_TRUE(wait_until([&] { return (dialog = find_dialog()) != nullptr; }));
  SetWindowTextW(GetDlgItem(dialog, FIND_TEXT_BOX_ID), L"");
  type_characters(u"朔云");
  ASSERT_TRUE(wait_until([&] { return text_of(GetDlgItem(dialog, FIND_TEXT_BOX_ID)) == u"朔云"; }));
  press(VK_RETURN);
  EXPECT_TRUE(selected(11, 13));
}

}  // namespace

// Ctrl+H, the system's Replace dialog, and Ctrl+G, the editor's go-to-line
// box, driven the same way.
namespace {

constexpr int REPLACE_TEXT_BOX_ID = 0x481;   // edt2
constexpr int MATCH_CASE_BOX_ID = 0x411;     // chx2
constexpr int REPLACE_BUTTON_ID = 0x400;     // psh1, 替换
constexpr int REPLACE_ALL_BUTTON_ID = 0x401;  // psh2, 全部替换

class editor_replace_test : public editor_find_test {
 protected:
  // The editor's Replace dialog: the Find dialog's look, with a second text box.
  HWND replace_dialog() const {
    const DWORD id = editor->id();
    HWND main = editor->main_window();
    return sy_test::find_top_level([&](HWND w) {
      return sy_test::process_of(w) == id && IsWindowVisible(w) && GetWindow(w, GW_OWNER) == main &&
             GetDlgItem(w, REPLACE_TEXT_BOX_ID) != nullptr;
    });
  }
  HWND open_replace_dialog() {
    press('H', VK_CONTROL);
    HWND dialog = nullptr;
    EXPECT_TRUE(wait_until([&] { return (dialog = replace_dialog()) != nullptr; })) << "Ctrl+H opened no dialog";
    return dialog;
  }
  // The dialog's two words and its match case, as a user leaves them.
  static void fill(HWND dialog, const std::u16string& word, const std::u16string& replacement, bool match_case) {
    SendMessageW(GetDlgItem(dialog, FIND_TEXT_BOX_ID), WM_SETTEXT, 0, LPARAM(word.c_str()));
    SendMessageW(GetDlgItem(dialog, REPLACE_TEXT_BOX_ID), WM_SETTEXT, 0, LPARAM(replacement.c_str()));
    SendMessageW(GetDlgItem(dialog, MATCH_CASE_BOX_ID), BM_SETCHECK, match_case ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  // A click on one of its buttons, posted: the editor answers it with a box
  // that a sent click would wait for.
  static void click(HWND dialog, int id) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog, id)));
  }
  // Ends the editor and removes the recovery copy its edits may have left.
  void close_editor() {
    editor->kill();
    sy::remove_recovery(sy::recovery_place_for(sy::wide_from_gbk(path)));
  }
  void TearDown() override {
    if (editor) close_editor();
  }
  // The editor's text once it has become `text`, or as it is after the time-out.
  std::u16string text_becoming(const std::u16string& text) {
    wait_until([&] { return editor->text() == text; });
    return editor->text();
  }
};

// 替换 first selects the occurrence it will replace, then replaces it and
// selects the next; 全部替换 replaces the rest from the start and says how
// many. Without match case the capitals count as the word.
TEST_F(editor_replace_test, replace_one_then_all_with_match_case_on_and_off) {
  const std::string table = "abc 工\r\nAbc 朔云\r\nabc 朔云\r\n";
  const struct {
    bool match_case;
    size_t next_start, next_end;  // what 替换 selects next
    std::u16string after_one;     // the text after the first 替换
    std::u16string after_all;
    std::u16string box;
  } cases[] = {
      {false, 6, 9, u"xy 工\r\nAbc 朔云\r\nabc 朔云\r\n", u"xy 工\r\nxy 朔云\r\nxy 朔云\r\n", u"已将 2 处“abc”替换为“xy”。"},
      {true, 14, 17, u"xy 工\r\nAbc 朔云\r\nabc 朔云\r\n", u"xy 工\r\nAbc 朔云\r\nxy 朔云\r\n", u"已将 1 处“abc”替换为“xy”。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.match_case ? "match case" : "either case");
    ASSERT_NO_FATAL_FAILURE(open(table, c.match_case ? "case.usr" : "either.usr"));
    const std::u16string before = editor->text();
    HWND dialog = open_replace_dialog();
    ASSERT_NE(dialog, nullptr);
    fill(dialog, u"abc", u"xy", c.match_case);
    click(dialog, REPLACE_BUTTON_ID);  // the caret is no occurrence: it only finds the first
    EXPECT_TRUE(selected(0, 3));
    EXPECT_EQ(editor->text(), before);
    click(dialog, REPLACE_BUTTON_ID);
    EXPECT_EQ(text_becoming(c.after_one), c.after_one);
    EXPECT_TRUE(selected(c.next_start, c.next_end));
    click(dialog, REPLACE_ALL_BUTTON_ID);
    HWND box = editor->wait_for_box("信息", WAIT_MS);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GetWindow(box, GW_OWNER), dialog);
    EXPECT_EQ(box_text_w(box), c.box);
    EXPECT_EQ(editor->text(), c.after_all);
    sy_test::press_box_button(box, IDOK);
    close_editor();
  }
}

// A word that is not there: 替换 says so as Find does, 全部替换 says that it
// replaced nothing; the text stays as it was.
TEST_F(editor_replace_test, a_word_that_is_not_there_is_said_and_nothing_changes) {
  ASSERT_NO_FATAL_FAILURE(open("abc 工\r\nAbc 朔云\r\nabc 朔云\r\n"));
  const std::u16string before = editor->text();
  HWND dialog = open_replace_dialog();
  ASSERT_NE(dialog, nullptr);
  const struct {
    int button;
    std::u16string box;
  } cases[] = {
      {REPLACE_BUTTON_ID, u"往下找不到“zzz”。"},
      {REPLACE_ALL_BUTTON_ID, u"全文找不到“zzz”，没有替换。"},
  };
  fill(dialog, u"zzz", u"xy", false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    click(dialog, c.button);
    ASSERT_NO_FATAL_FAILURE(expect_not_found_box(dialog, c.box));
    EXPECT_EQ(editor->text(), before);
    EXPECT_TRUE(selected(0, 0));
  }
}

// Replace All over a long table is one edit: one Ctrl+Z of the text area
// takes every replacement back. It counts as a change: the recovery copy
// is written when the session ends.
TEST_F(editor_replace_test, replace_all_is_taken_back_by_one_ctrl_z_and_marks_the_text_modified) {
  const std::string table = code_table(3000, {{5, "wxyz"}, {1200, "WXYZ"}, {2990, "wxyz"}});
  ASSERT_NO_FATAL_FAILURE(open(table));
  const std::u16string before = editor->text();
  std::u16string after = before;
  for (size_t at = 0; (at = after.find(u"wxyz", at)) != std::u16string::npos;) after.replace(at, 4, u"qq");
  for (size_t at = 0; (at = after.find(u"WXYZ", at)) != std::u16string::npos;) after.replace(at, 4, u"qq");
  const sy::recovery_place place = sy::recovery_place_for(sy::wide_from_gbk(path));

  HWND dialog = open_replace_dialog();
  ASSERT_NE(dialog, nullptr);
  fill(dialog, u"wxyz", u"qq", false);
  click(dialog, REPLACE_ALL_BUTTON_ID);
  HWND box = editor->wait_for_box("信息", WAIT_MS);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box_text_w(box), u"已将 3 处“wxyz”替换为“qq”。");
  EXPECT_TRUE(editor->text() == after) << "not every occurrence replaced";  // a long text: no dump of it
  sy_test::press_box_button(box, IDOK);

  // Modified: a logoff now must write the copy before the editor agrees.
  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutW(editor->main_window(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL,
                                  WAIT_MS, &answer));
  EXPECT_EQ(answer, TRUE);
  EXPECT_NE(GetFileAttributesW(place.text_path.c_str()), INVALID_FILE_ATTRIBUTES) << "no recovery copy: not modified";
  SendMessageTimeoutW(editor->main_window(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF, SMTO_NORMAL, WAIT_MS, nullptr);

  press(VK_ESCAPE);
  ASSERT_TRUE(wait_until([&] { return replace_dialog() == nullptr; }));
  ASSERT_NO_FATAL_FAILURE(activate(editor->main_window()));
  press('Z', VK_CONTROL);
  EXPECT_TRUE(text_becoming(before) == before) << "one Ctrl+Z did not take the whole Replace All back";
}

// The code page's own hanzi through the dialog, replaced and saved as GBK.
TEST_F(editor_replace_test, hanzi_replace_all_saves_as_gbk) {
  if (wine_find_dialog_mangles_hanzi()) GTEST_SKIP() << "Wine's Replace dialog loses hanzi on code page " << GetACP();
  ASSERT_NO_FATAL_FAILURE(open("abc 工\r\nAbc 工工\r\nxy 式\r\n"));
  HWND dialog = open_replace_dialog();
  ASSERT_NE(dialog, nullptr);
  fill(dialog, u"工", u"朔云", true);
  click(dialog, REPLACE_ALL_BUTTON_ID);
  HWND box = editor->wait_for_box("信息", WAIT_MS);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box_text_w(box), u"已将 3 处“工”替换为“朔云”。");
  sy_test::press_box_button(box, IDOK);
  press(VK_ESCAPE);
  ASSERT_TRUE(wait_until([&] { return replace_dialog() == nullptr; }));
  editor->choose(sy::SAVE_AND_EXIT_COMMAND);
  ASSERT_TRUE(editor->wait_for_exit(WAIT_MS));
  EXPECT_EQ(sy_test::read_bytes(path), "abc 朔云\r\nAbc 朔云朔云\r\nxy 式\r\n");
}

// Ctrl+G: the editor's own box, modal, with the caret's line in it. A line
// from 1 to the count goes there; anything else is refused in the box,
// which stays for another try.
class editor_go_to_line_test : public editor_replace_test {
 protected:
  HWND go_to_line_box() const {
    const DWORD id = editor->id();
    return sy_test::find_top_level([&](HWND w) {
      return sy_test::process_of(w) == id && IsWindowVisible(w) && sy_test::class_of(w) == "sy_go_to_line_box";
    });
  }
  HWND open_box() {
    press('G', VK_CONTROL);
    HWND box = nullptr;
    EXPECT_TRUE(wait_until([&] { return (box = go_to_line_box()) != nullptr; })) << "Ctrl+G opened no box";
    return box;
  }
};

TEST_F(editor_go_to_line_test, goes_to_the_first_and_the_last_line_and_refuses_others) {
  const int lines = 3000;  // and the empty line after the last line end
  const std::string table = code_table(lines, {});
  ASSERT_NO_FATAL_FAILURE(open(table));
  HWND edit = editor->text_area();
  const std::u16string before = editor->text();
  const size_t last_line_start = before.size();  // the empty last line

  // From the end, so that going to line 1 moves the caret and scrolls back.
  press(VK_END, VK_CONTROL);
  ASSERT_TRUE(selected(last_line_start, last_line_start));
  HWND box = open_box();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(GetWindow(box, GW_OWNER), editor->main_window());
  EXPECT_FALSE(IsWindowEnabled(editor->main_window())) << "the box is not modal";
  HWND field = GetDlgItem(box, 0x300);
  EXPECT_EQ(text_of(field), u"3001") << "the caret's line";

  const struct {
    const char16_t* typed;
    const char16_t* refusal;  // nullptr: accepted
  } refused[] = {
      {u"0", u"没有第 0 行。这个文件共有 3001 行，请输入 1 到 3001 之间的行号。"},
      {u"3002", u"没有第 3002 行。这个文件共有 3001 行，请输入 1 到 3001 之间的行号。"},
      {u"", u"请输入 1 到 3001 之间的行号。"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(sy::gbk_from_wide(reinterpret_cast<const wchar_t*>(r.typed)));
    SendMessageW(field, WM_SETTEXT, 0, LPARAM(r.typed));
    press(VK_RETURN);
    HWND message = editor->wait_for_box("转到行", WAIT_MS);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(GetWindow(message, GW_OWNER), box);
    EXPECT_EQ(box_text_w(message), r.refusal);
    sy_test::press_box_button(message, IDOK);
    ASSERT_TRUE(wait_until([&] { return !IsWindow(message); }));
    EXPECT_TRUE(IsWindow(box)) << "a refused number closed the box";
    EXPECT_TRUE(selected(last_line_start, last_line_start)) << "a refused number moved the caret";
  }

  SendMessageW(field, WM_SETTEXT, 0, LPARAM(L"1"));
  press(VK_RETURN);
  ASSERT_TRUE(wait_until([&] { return !IsWindow(box); }));
  EXPECT_TRUE(IsWindowEnabled(editor->main_window()));
  EXPECT_TRUE(selected(0, 0));
  EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "line 1 was not scrolled into view";

  const size_t line_3000 = offset_of_line(table, lines - 1);
  ASSERT_NE(box = open_box(), nullptr);
  EXPECT_EQ(text_of(GetDlgItem(box, 0x300)), u"1");
  SendMessageW(GetDlgItem(box, 0x300), WM_SETTEXT, 0, LPARAM(L"3000"));
  press(VK_RETURN);
  ASSERT_TRUE(wait_until([&] { return !IsWindow(box); }));
  EXPECT_TRUE(selected(line_3000, line_3000));
  const LRESULT first_visible = SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_LE(first_visible, lines - 1);
  EXPECT_GT(first_visible, lines - 200) << "line 3000 was not scrolled into view";

  // Esc leaves the caret where it is.
  ASSERT_NE(box = open_box(), nullptr);
  SendMessageW(GetDlgItem(box, 0x300), WM_SETTEXT, 0, LPARAM(L"7"));
  press(VK_ESCAPE);
  ASSERT_TRUE(wait_until([&] { return !IsWindow(box); }));
  EXPECT_TRUE(selected(line_3000, line_3000));
  EXPECT_EQ(editor->text(), before) << "a key changed the text";
}

}  // namespace
