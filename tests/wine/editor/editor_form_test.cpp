// The editor's window built in this process from a small file, and what it
// shows: every property of the window and its controls that a user sees or
// that the input method's users rely on.
#include "common/win/gbk_text.h"
#include "editor/editor_commands.h"
#include "editor/editor_form.h"
#include "tests/wine/support/files.h"
#include "ui/controls.h"

#include "tests/wine/support/windows.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

using sy_test::temp_directory;

std::string text_of(HWND window) {
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

LOGFONTA font_of(HWND window) {
  LOGFONTA font{};
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font;
}

class editor_form_test : public testing::Test {
 protected:
  void build(const std::string& bytes) {
    path = dir / "shuoyun.usr";
    sy_test::write_bytes(path, bytes);
    form.build_editor_form(sy::wide_from_gbk(path));
  }
  void TearDown() override {
    form.main_window.destroy();
    MSG msg;  // the window's end posts WM_QUIT; the next test must not see it
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  temp_directory dir;
  std::string path;
  sy::editor_form form;
};

TEST_F(editor_form_test, window_is_maximised_fixed_and_has_only_the_two_commands_as_ways_out) {
  build("a\r\n");
  HWND window = form.main_window.handle();
  EXPECT_EQ(text_of(window), "朔云中文");
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_TRUE(IsZoomed(window));

  const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
  const LONG_PTR ex_style = GetWindowLongPtrA(window, GWL_EXSTYLE);
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
  EXPECT_NE(style & WS_THICKFRAME, 0);
  EXPECT_EQ(ex_style & (WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE), WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE);

  // Restored, it would sit at 200, 108 with a client area of 688 x 434 (at 96 DPI).
  const auto s = sy_test::at_display_scale;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  ASSERT_TRUE(GetWindowPlacement(window, &placement));
  RECT expected{0, 0, s(688), s(434)};
  AdjustWindowRectEx(&expected, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_CONTROLPARENT);
  EXPECT_EQ(placement.rcNormalPosition.left, s(200));
  EXPECT_EQ(placement.rcNormalPosition.top, s(108));
  EXPECT_EQ(placement.rcNormalPosition.right - placement.rcNormalPosition.left, expected.right - expected.left);
  EXPECT_EQ(placement.rcNormalPosition.bottom - placement.rcNormalPosition.top, expected.bottom - expected.top);

  // No close command: not in the system menu, not by the title bar.
  EXPECT_EQ(GetMenuState(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND), UINT(-1));
  EXPECT_EQ(SendMessageA(window, WM_GETICON, ICON_BIG, 0), 0);

  // The size it was maximised to is the only size it takes.
  RECT outer{};
  GetWindowRect(window, &outer);
  EXPECT_TRUE(sy_test::tracking_size_is_fixed(window));
  const int middle_y = (outer.top + outer.bottom) / 2, middle_x = (outer.left + outer.right) / 2;
  struct hit_case {
    const char* name;
    POINT at;
    LRESULT hit;
  };
  const hit_case hits[] = {
      {"left border", {outer.left + 1, middle_y}, HTBORDER},
      {"right border", {outer.right - 2, middle_y}, HTBORDER},
      {"bottom border", {middle_x, outer.bottom - 2}, HTBORDER},
      {"bottom-right corner", {outer.right - 2, outer.bottom - 2}, HTBORDER},
      {"text area", {middle_x, middle_y}, HTCLIENT},
  };
  for (const hit_case& h : hits) {
    SCOPED_TRACE(h.name);
    EXPECT_EQ(SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(h.at.x, h.at.y)), h.hit);
  }
}

TEST_F(editor_form_test, menu_bar_holds_the_two_commands_in_order) {
  build("a\r\n");
  HMENU menu = GetMenu(form.main_window.handle());
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 2);
  const struct {
    const char* caption;
    unsigned id;
  } items[] = {{"存盘退出", sy::SAVE_AND_EXIT_COMMAND}, {"放弃退出", sy::DISCARD_AND_EXIT_COMMAND}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(items[i].caption);
    char caption[64] = {};
    GetMenuStringA(menu, UINT(i), caption, sizeof caption, MF_BYPOSITION);
    EXPECT_EQ(std::string(caption), items[i].caption);
    EXPECT_EQ(GetMenuItemID(menu, i), items[i].id);
    EXPECT_EQ(GetSubMenu(menu, i), nullptr);
  }
}

TEST_F(editor_form_test, status_bar_names_the_file_in_the_window_font) {
  build("a\r\n");
  HWND bar = FindWindowExA(form.main_window.handle(), nullptr, STATUSCLASSNAMEA, nullptr);
  ASSERT_NE(bar, nullptr);
  EXPECT_NE(SendMessageA(bar, SB_ISSIMPLE, 0, 0), 0);
  EXPECT_EQ(sy::gbk_from_wide(form.status_bar.simple_text()), "当前文件：" + path);
  for (HWND window : {form.main_window.handle(), bar}) {
    const LOGFONTA font = font_of(window);
    EXPECT_EQ(std::string(font.lfFaceName), "宋体");
    EXPECT_EQ(font.lfHeight, sy_test::at_display_scale(12));
  }
}

TEST_F(editor_form_test, without_a_file_the_text_is_empty_and_the_status_bar_keeps_its_text) {
  form.build_editor_form(L"");
  EXPECT_EQ(form.text_area.text(), u"");
  EXPECT_EQ(form.status_bar.simple_text(), L"朔云中文文件编辑器");
  EXPECT_EQ(SendMessageW(form.text_area.handle(), EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFF);
}

TEST_F(editor_form_test, text_area_fills_the_client_above_the_status_bar_without_wrapping) {
  build("aa 工\r\nbb\rcc");
  HWND edit = FindWindowExA(form.main_window.handle(), nullptr, "Edit", nullptr);
  ASSERT_EQ(edit, form.text_area.handle());
  EXPECT_EQ(form.text_area.text(), u"aa 工\r\nbb\r\ncc\r\n");
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFF);

  const LONG_PTR style = GetWindowLongPtrW(edit, GWL_STYLE);
  const LONG_PTR wanted = ES_MULTILINE | WS_VSCROLL | WS_HSCROLL | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VISIBLE;
  EXPECT_EQ(style & wanted, wanted);
  EXPECT_TRUE((style & WS_BORDER) || (GetWindowLongPtrW(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE));
  EXPECT_TRUE(IsWindowUnicode(edit));
  EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrW(edit, GCLP_HCURSOR)), LoadCursor(nullptr, IDC_IBEAM));
  const LOGFONTA font = font_of(edit);
  EXPECT_EQ(std::string(font.lfFaceName), "宋体");
  EXPECT_EQ(font.lfHeight, sy_test::at_display_scale(14));

  HDC dc = GetDC(edit);
  const auto brush = reinterpret_cast<HBRUSH>(SendMessageW(form.main_window.handle(), WM_CTLCOLOREDIT, WPARAM(dc), LPARAM(edit)));
  ReleaseDC(edit, dc);
  LOGBRUSH colour{};
  GetObjectA(brush, sizeof colour, &colour);
  EXPECT_EQ(colour.lbColor, GetSysColor(COLOR_WINDOW));

  RECT client{}, area{}, bar{};
  GetClientRect(form.main_window.handle(), &client);
  GetWindowRect(edit, &area);
  GetWindowRect(form.status_bar.handle(), &bar);
  MapWindowPoints(nullptr, form.main_window.handle(), reinterpret_cast<POINT*>(&area), 2);
  MapWindowPoints(nullptr, form.main_window.handle(), reinterpret_cast<POINT*>(&bar), 2);
  EXPECT_EQ(area.left, 0);
  EXPECT_EQ(area.top, 0);
  EXPECT_EQ(area.right, client.right);
  EXPECT_EQ(area.bottom, bar.top);
  EXPECT_EQ(bar.bottom, client.bottom);
}

// How far apart the text area's lines are, in pixels.
int line_distance(HWND edit) {
  const int second_line = int(SendMessageW(edit, EM_LINEINDEX, 1, 0));
  const LRESULT first = SendMessageW(edit, EM_POSFROMCHAR, 0, 0), second = SendMessageW(edit, EM_POSFROMCHAR, second_line, 0);
  return short(HIWORD(second)) - short(HIWORD(first));
}

// The cell height of "宋体" at a pixel height: how far apart its lines are.
int cell_height(int height) {
  HDC dc = GetDC(nullptr);
  HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, L"宋体");
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  return metrics.tmHeight;
}

// At every scale the text's lines are as far apart as the 14-pixel font's
// at 96 DPI, scaled (within the rounding of the font's own metrics); after a
// move to a monitor of another scale the text, the status bar and the window
// font follow, and the text area still fills the client above the status bar.
TEST_F(editor_form_test, text_lines_window_font_and_status_bar_follow_the_display_scale) {
  build("first\r\nsecond\r\n");
  HWND window = form.main_window.handle(), edit = form.text_area.handle(), bar = form.status_bar.handle();
  const int first = sy_test::display_dpi(), other = first == 96 ? 144 : 96;
  int from = first;
  for (int dpi : {first, other, first}) {
    SCOPED_TRACE("at " + std::to_string(dpi) + " DPI");
    if (dpi != from) sy_test::send_dpi_change(window, from, dpi);
    from = dpi;
    EXPECT_EQ(form.main_window.dpi(), dpi);
    EXPECT_EQ(font_of(edit).lfHeight, MulDiv(14, dpi, 96));
    EXPECT_EQ(font_of(bar).lfHeight, MulDiv(12, dpi, 96));
    EXPECT_EQ(font_of(window).lfHeight, MulDiv(12, dpi, 96));
    EXPECT_EQ(line_distance(edit), cell_height(MulDiv(14, dpi, 96)));
    EXPECT_NEAR(line_distance(edit), cell_height(14) * dpi / 96.0, 1.0);

    RECT client{}, area{}, status{};
    GetClientRect(window, &client);
    GetWindowRect(edit, &area);
    GetWindowRect(bar, &status);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&area), 2);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&status), 2);
    EXPECT_EQ(area.right, client.right);
    EXPECT_EQ(area.bottom, status.top);
    EXPECT_EQ(status.bottom, client.bottom);
    EXPECT_GE(status.bottom - status.top, cell_height(MulDiv(12, dpi, 96))) << "the status bar holds its text";
    EXPECT_TRUE(sy_test::tracking_size_is_fixed(window));
  }
}

// The text area's font names its smoothing outright, which lets Wine's edit
// control lay out large tables faster; it must draw exactly as the font of
// default quality that it stands for.
TEST_F(editor_form_test, text_area_font_draws_as_the_default_quality_font) {
  build("a\r\n");
  auto draw = [](HFONT font) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 160;
    info.bmiHeader.biHeight = -20;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    HGDIOBJ old_font = SelectObject(dc, font);
    PatBlt(dc, 0, 0, 160, 20, WHITENESS);
    TextOutW(dc, 2, 2, L"\u6714\u4E91\u4E2D\u6587 abc xyz", 12);
    GdiFlush();
    std::vector<uint32_t> pixels(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + 160 * 20);
    SelectObject(dc, old_font);
    SelectObject(dc, old_bitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
  };
  LOGFONTA plain = font_of(form.text_area.handle());
  plain.lfQuality = DEFAULT_QUALITY;
  HFONT default_quality = CreateFontIndirectA(&plain);
  const std::vector<uint32_t> expected = draw(default_quality);
  DeleteObject(default_quality);
  EXPECT_EQ(draw(reinterpret_cast<HFONT>(SendMessageW(form.text_area.handle(), WM_GETFONT, 0, 0))), expected);
  EXPECT_NE(std::count(expected.begin(), expected.end(), 0xFFFFFFu), long(expected.size()));  // something was drawn
}

// Typing goes into the text from the start, and comes back to it whenever
// the window is activated again (a closed message box activates it), with
// the caret and the selection where they were.
TEST_F(editor_form_test, keyboard_focus_stays_in_the_text) {
  build("abc\r\n");
  HWND edit = form.text_area.handle();
  EXPECT_EQ(GetFocus(), edit);
  SendMessageW(edit, EM_SETSEL, 1, 2);
  SetFocus(form.main_window.handle());
  EXPECT_EQ(GetFocus(), edit);
  DWORD start = 0, end = 0;
  SendMessageW(edit, EM_GETSEL, WPARAM(&start), LPARAM(&end));
  EXPECT_EQ(start, 1u);
  EXPECT_EQ(end, 2u);
}

// A zero byte and a byte that is no character are kept as stand-ins the
// user can see: each is drawn as a mark of its own, so the text does not
// silently run together around them.
TEST_F(editor_form_test, stand_ins_for_kept_bytes_are_visible) {
  build(std::string("a\0b\xFF c\r\n", 8));
  HWND edit = form.text_area.handle();
  ASSERT_EQ(form.text_area.text(), (std::u16string{u'a', 0xDC00, u'b', 0xDCFF, u' ', u'c', u'\r', u'\n'}));
  auto x_of = [edit](int index) { return short(LOWORD(SendMessageW(edit, EM_POSFROMCHAR, index, 0))); };
  const int top = short(HIWORD(SendMessageW(edit, EM_POSFROMCHAR, 0, 0)));
  TEXTMETRICW metrics{};
  HDC dc = GetDC(edit);
  HGDIOBJ old_font = SelectObject(dc, form.text_font);
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old_font);
  RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  const struct {
    int index;
    bool visible;
  } places[] = {{1, true}, {3, true}, {4, false}};  // the space shows that a blank place is told apart
  for (const auto& place : places) {
    SCOPED_TRACE(place.index);
    const int left = x_of(place.index), right = x_of(place.index + 1);
    ASSERT_GT(right, left);
    int drawn = 0;
    for (int x = left; x < right; ++x) {
      for (int y = top; y < top + metrics.tmHeight; ++y) drawn += GetPixel(dc, x, y) != GetSysColor(COLOR_WINDOW);
    }
    EXPECT_EQ(drawn > 0, place.visible) << drawn << " pixels drawn";
  }
  ReleaseDC(edit, dc);
}

// Ctrl+G's box: owned by the editor and modal to it, laid out at the
// display's scale like the editor itself; 确定 with a line in range closes
// it with that line, which go_to_line then shows.
TEST_F(editor_form_test, go_to_line_box_is_modal_and_follows_the_display_scale) {
  std::string table;
  for (int line = 1; line <= 50; ++line) table += "line" + std::to_string(line) + " 工\r\n";
  build(table);
  HWND main = form.main_window.handle();
  const int lines = int(SendMessageW(form.text_area.handle(), EM_GETLINECOUNT, 0, 0));
  ASSERT_EQ(lines, 51);
  sy::go_to_line_box box;
  ASSERT_TRUE(box.open(main, 1, lines));
  EXPECT_EQ(GetWindow(box.handle(), GW_OWNER), main);
  EXPECT_FALSE(IsWindowEnabled(main));
  const auto at_dpi = [](int value) { return sy_test::at_display_scale(value); };
  RECT client{};
  GetClientRect(box.handle(), &client);
  EXPECT_EQ(client.right, at_dpi(240));
  EXPECT_EQ(client.bottom, at_dpi(98));
  EXPECT_EQ(font_of(box.number_field()).lfHeight, at_dpi(12));
  EXPECT_EQ(text_of(box.handle()), "转到行");
  // Every control inside the client area, the label's text whole.
  for (HWND child : sy_test::children_of(box.handle())) {
    SCOPED_TRACE(text_of(child));
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, box.handle(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.right, client.right);
    EXPECT_LE(r.bottom, client.bottom);
    if (sy_test::class_of(child) == "Static") {
      EXPECT_EQ(text_of(child), "行号（1 到 51）：");
      EXPECT_GE(r.right - r.left, sy::text_size(child, "行号（1 到 51）：").cx);
    }
  }
  EXPECT_EQ(text_of(box.number_field()), "1");
  SetWindowTextW(box.number_field(), L"30");
  SendMessageW(box.handle(), WM_COMMAND, IDOK, 0);
  EXPECT_FALSE(box.is_open());
  EXPECT_EQ(box.answer(), 30);
  EXPECT_TRUE(IsWindowEnabled(main)) << "the editor stays disabled";

  ASSERT_TRUE(sy::go_to_line(form.text_area, 30));
  DWORD start = 0, end = 0;
  SendMessageW(form.text_area.handle(), EM_GETSEL, WPARAM(&start), LPARAM(&end));
  EXPECT_EQ(start, DWORD(SendMessageW(form.text_area.handle(), EM_LINEINDEX, 29, 0)));
  EXPECT_EQ(end, start);
  EXPECT_FALSE(sy::go_to_line(form.text_area, 52));
}

// Replace All changes the text as one edit: the old span out and the new
// one in (two change notifications, however many occurrences) and one step
// of the control's undo. (Whether the window drew meanwhile cannot be seen
// here: Wine's edit control draws and invalidates alike with WM_SETREDRAW
// off, and it scrolls to the caret on EM_SETSEL by itself.)
namespace replace_all_counts {
int changes = 0;
WNDPROC main_procedure = nullptr;
LRESULT CALLBACK counting(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND && HIWORD(wparam) == EN_CHANGE) ++changes;
  return CallWindowProcW(main_procedure, window, message, wparam, lparam);
}
}  // namespace replace_all_counts

TEST_F(editor_form_test, replace_all_is_one_edit_and_one_undo_step) {
  std::string table;
  for (int line = 0; line < 2000; ++line) table += (line % 20 == 7 ? "wxyz" : "abcd") + std::string(" 工\r\n");
  build(table);
  HWND edit = form.text_area.handle();
  sy_test::pump_messages();
  const std::u16string before = form.text_area.text();
  namespace counts = replace_all_counts;
  counts::changes = 0;
  counts::main_procedure = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(form.main_window.handle(), GWLP_WNDPROC, LONG_PTR(&counts::counting)));
  form.finder.set_search(u"WXYZ", false);
  EXPECT_EQ(form.replacer.replace_all(u"q"), 100u);
  SetWindowLongPtrW(form.main_window.handle(), GWLP_WNDPROC, LONG_PTR(counts::main_procedure));
  EXPECT_EQ(counts::changes, 2) << "the span out and its new text in, not a change per occurrence";
  EXPECT_EQ(form.edits.state(), sy::edits_state::copy_due) << "not counted as a change";
  std::u16string after = before;
  for (size_t at = 0; (at = after.find(u"wxyz", at)) != std::u16string::npos;) after.replace(at, 4, u"q");
  EXPECT_TRUE(form.text_area.text() == after) << "not every occurrence replaced";  // a long text: no dump of it

  SendMessageW(edit, WM_UNDO, 0, 0);
  EXPECT_TRUE(form.text_area.text() == before) << "one undo did not take the whole Replace All back";
}

// A window that cannot be created is reported, never awaited: here the
// editor's class name is taken by another window procedure of this process.
TEST(editor_window_creation, a_class_name_taken_by_another_procedure_gives_no_editor) {
  temp_directory dir;
  const std::string path = dir / "shuoyun.usr";
  sy_test::write_bytes(path, "a\r\n");
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  UnregisterClassA("sy_editor_window", instance);  // the editor's own class, from earlier tests
  WNDCLASSA foreign{};
  foreign.lpfnWndProc = DefWindowProcA;
  foreign.hInstance = instance;
  foreign.lpszClassName = "sy_editor_window";
  ASSERT_NE(RegisterClassA(&foreign), 0);
  {
    sy::editor_form form;
    EXPECT_FALSE(form.build_editor_form(sy::wide_from_gbk(path)));
    EXPECT_EQ(form.main_window.handle(), nullptr);
    EXPECT_EQ(form.main_window.creation_error(), static_cast<unsigned long>(ERROR_CLASS_ALREADY_EXISTS));
  }
  EXPECT_EQ(FindWindowA("sy_editor_window", nullptr), nullptr) << "a window was left behind";
  EXPECT_TRUE(UnregisterClassA("sy_editor_window", instance));
  EXPECT_EQ(sy_test::read_bytes(path), "a\r\n");
}

}  // namespace

