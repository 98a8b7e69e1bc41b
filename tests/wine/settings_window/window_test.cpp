// The main window and the behaviour of its controls as the layer builds
// them: styles, frame, placement, fixed size, system menu and icon; page
// switching, radio buttons, drop-down heights, which clicks reach handlers,
// and mouse movement reaching the hints.

#include "tests/wine/settings_window/test_support.h"

#include "common/install_paths.h"
#include "ui/layer_internal.h"

#include "tests/wine/support/windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace sy_test {
namespace {

// The key and mouse messages this thread takes from its queue while the
// object lives, seen by a message hook: the proof that real input arrived
// at a window, before a test checks that it changed nothing.
class input_seen {
 public:
  input_seen() {
    seen_.clear();
    hook_ = SetWindowsHookExA(WH_GETMESSAGE, record, nullptr, GetCurrentThreadId());
  }
  ~input_seen() { UnhookWindowsHookEx(hook_); }
  input_seen(const input_seen&) = delete;
  input_seen& operator=(const input_seen&) = delete;

  bool hooked() const { return hook_ != nullptr; }
  static constexpr WPARAM ANY = ~WPARAM(0);
  // True once `message` with `wparam` (or any) came for `window` or one of
  // its children.
  bool saw(HWND window, UINT message, WPARAM wparam = ANY) const {
    for (const MSG& m : seen_)
      if (m.message == message && (wparam == ANY || m.wParam == wparam) &&
          (m.hwnd == window || IsChild(window, m.hwnd)))
        return true;
    return false;
  }
  // Pumps until saw() holds, for at most timeout_ms; tells whether a quit
  // message came meanwhile.
  bool pump_until_seen(HWND window, UINT message, WPARAM wparam = ANY, DWORD timeout_ms = 5000) const {
    bool quit = false;
    for (DWORD waited = 0; !saw(window, message, wparam) && waited < timeout_ms; waited += 20)
      quit = pump_messages_for(20) || quit;
    return quit;
  }

 private:
  static LRESULT CALLBACK record(int code, WPARAM removed, LPARAM lparam) {
    const MSG* m = reinterpret_cast<const MSG*>(lparam);
    const bool input = (m->message >= WM_KEYFIRST && m->message <= WM_KEYLAST) ||
                       (m->message >= WM_MOUSEFIRST && m->message <= WM_MOUSELAST) ||
                       (m->message >= WM_NCMOUSEMOVE && m->message <= WM_NCXBUTTONDBLCLK);
    if (code == HC_ACTION && removed == PM_REMOVE && input) seen_.push_back(*m);
    return CallNextHookEx(nullptr, code, removed, lparam);
  }
  static inline std::vector<MSG> seen_;
  HHOOK hook_ = nullptr;
};

class window_test : public testing::Test {
 protected:
  temp_install install;
  std::unique_ptr<sy::settings_form> form = build_dialog();
  HWND window = form->settings_window.handle();
};

TEST_F(window_test, has_its_caption_styles_and_client_size) {
  EXPECT_EQ(window_text(window), "朔云中文系统设置");
  const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
  const LONG_PTR wanted = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  EXPECT_EQ(style & wanted, wanted);
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
  EXPECT_EQ(style & WS_VISIBLE, 0) << "hidden until the message loop shows it";
  const LONG_PTR ex_wanted = WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
  EXPECT_EQ(GetWindowLongPtrA(window, GWL_EXSTYLE) & ex_wanted, ex_wanted);

  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, at_display_scale(421));
  EXPECT_EQ(client.bottom, at_display_scale(370));
  EXPECT_EQ(GetClassLongPtrA(window, GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);
}

// A run set up for a display of another scale (SY_EXPECTED_DPI) really has
// it, so that its expectations are not silently those of 96 DPI.
TEST(display_scale, is_the_one_the_run_was_set_up_for) {
  const char* expected = std::getenv("SY_EXPECTED_DPI");
  EXPECT_EQ(display_dpi(), expected ? std::atoi(expected) : 96);
  temp_install install;
  auto form = build_dialog();
  EXPECT_EQ(form->settings_window.dpi(), display_dpi());
}

TEST_F(window_test, the_98_variant_appends_98_to_the_caption) {
  HKEY key = nullptr;
  RegOpenKeyExA(HKEY_LOCAL_MACHINE, sy::PRODUCT_KEY, 0, KEY_SET_VALUE, &key);
  RegSetValueExA(key, "系统目录98", 0, REG_SZ, reinterpret_cast<const BYTE*>(install.directory().c_str()),
                 DWORD(install.directory().size() + 1));
  RegCloseKey(key);
  struct caption_case {
    const char* arguments;
    const char* caption;
  } cases[] = {{"98 1234", "朔云中文系统设置98"}, {"\"98\"", "朔云中文系统设置98"}, {"098", "朔云中文系统设置"}};
  for (const caption_case& c : cases) {
    SCOPED_TRACE(c.arguments);
    auto variant = build_dialog(c.arguments);
    EXPECT_EQ(window_text(variant->settings_window.handle()), c.caption);
  }
}

TEST_F(window_test, is_centred_on_the_primary_display) {
  RECT r{};
  GetWindowRect(window, &r);
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2);
  EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2);
}

TEST_F(window_test, system_menu_has_no_close_item_and_there_is_no_icon) {
  HMENU menu = GetSystemMenu(window, FALSE);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), UINT(-1));
  EXPECT_EQ(SendMessageA(window, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_EQ(SendMessageA(window, WM_GETICON, ICON_SMALL, 0), 0);
  EXPECT_EQ(GetClassLongPtrA(window, GCLP_HICON), 0);
  EXPECT_EQ(GetClassLongPtrA(window, GCLP_HICONSM), 0);
}

// Alt+F4 and the system command SC_CLOSE find no close command, from the
// keyboard or from a program; a close request (WM_CLOSE) still ends the dialog.
TEST_F(window_test, alt_f4_and_sc_close_do_not_close_it_but_wm_close_does) {
  show_now(*form);
  input_seen input;
  ASSERT_TRUE(input.hooked());
  ASSERT_TRUE(type_alt_f4_to(window));
  bool quit = input.pump_until_seen(window, WM_SYSKEYDOWN, VK_F4);
  ASSERT_TRUE(input.saw(window, WM_SYSKEYDOWN, VK_F4)) << "Alt+F4 did not reach the window";
  // What the key leads to (a posted close command) comes within this.
  quit = pump_messages_for(300) || quit;
  EXPECT_FALSE(quit) << "Alt+F4 closed the window";
  PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(pump_messages_for(100)) << "SC_CLOSE closed the window";
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(install.read_file("shuoyun.ini"), "<missing>");

  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(pump_messages_for(100)) << "a close request did not end the dialog";
}

TEST_F(window_test, the_frame_cannot_be_dragged_to_another_size) {
  show_now(*form);
  RECT before{};
  GetWindowRect(window, &before);

  // No sizing cursor anywhere on the border: every sizing hit is a plain border.
  const POINT border_points[] = {{before.left, (before.top + before.bottom) / 2},
                                 {before.right - 1, (before.top + before.bottom) / 2},
                                 {(before.left + before.right) / 2, before.bottom - 1},
                                 {before.right - 1, before.bottom - 1},
                                 {before.left, before.top}};
  for (const POINT& p : border_points) {
    EXPECT_EQ(SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), HTBORDER) << p.x << "," << p.y;
  }
  EXPECT_TRUE(sy_test::tracking_size_is_fixed(window));

  // A drag of the bottom-right corner with the real mouse, from another
  // thread: were the corner a sizing border, the drag would run modally here.
  // The press must reach the window before its size counts.
  input_seen input;
  ASSERT_TRUE(input.hooked());
  std::thread user([&] {
    SetCursorPos(before.right - 1, before.bottom - 1);
    Sleep(50);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    Sleep(50);
    SetCursorPos(before.right + 60, before.bottom + 40);
    Sleep(50);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  });
  pump_messages_for(300);
  user.join();
  input.pump_until_seen(window, WM_NCLBUTTONDOWN);
  ASSERT_TRUE(input.saw(window, WM_NCLBUTTONDOWN)) << "the press did not reach the window's frame";
  pump_messages_for(100);
  RECT after{};
  GetWindowRect(window, &after);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);

  // Keyboard sizing through the system menu gets no further.
  PostMessageA(window, WM_SYSCOMMAND, SC_SIZE, 0);
  PostMessageA(window, WM_KEYDOWN, VK_RIGHT, 0);
  PostMessageA(window, WM_KEYDOWN, VK_RETURN, 0);
  pump_messages_for(100);
  GetWindowRect(window, &after);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
}

TEST_F(window_test, first_pages_are_selected_and_a_tab_click_switches_pages) {
  EXPECT_EQ(form->outer_tabs.selected_index(), 0);
  EXPECT_EQ(form->inner_tabs.selected_index(), 0);
  auto visible_pages = [](const sy::tab_control& tabs) {
    std::string shown;
    for (int i = 0; i < tabs.page_count(); ++i) shown += tabs.page(i).is_visible() ? '1' : '0';
    return shown;
  };
  EXPECT_EQ(visible_pages(form->outer_tabs), "1000");
  EXPECT_EQ(visible_pages(form->inner_tabs), "1000");

  for (HWND tabs : {form->outer_tabs.handle(), form->inner_tabs.handle()}) {
    const LONG_PTR style = GetWindowLongPtrA(tabs, GWL_STYLE);
    EXPECT_TRUE(style & TCS_FOCUSNEVER);
    EXPECT_FALSE(style & WS_TABSTOP);
  }
  EXPECT_FALSE(GetWindowLongPtrA(form->outer_tabs.handle(), GWL_STYLE) & TCS_BOTTOM);
  EXPECT_TRUE(GetWindowLongPtrA(form->inner_tabs.handle(), GWL_STYLE) & TCS_BOTTOM);

  show_now(*form);
  struct tab_click {
    const sy::tab_control& tabs;
    int index;
    const char* outer_shown;
    const char* inner_shown;
  } clicks[] = {{form->outer_tabs, 2, "0010", "1000"},
                {form->outer_tabs, 0, "1000", "1000"},
                {form->inner_tabs, 3, "1000", "0001"},
                {form->inner_tabs, 1, "1000", "0100"}};
  for (const tab_click& c : clicks) {
    RECT item{};
    SendMessageA(c.tabs.handle(), TCM_GETITEMRECT, WPARAM(c.index), LPARAM(&item));
    click_at(c.tabs.handle(), (item.left + item.right) / 2, (item.top + item.bottom) / 2);
    EXPECT_EQ(c.tabs.selected_index(), c.index);
    EXPECT_EQ(visible_pages(form->outer_tabs), c.outer_shown);
    EXPECT_EQ(visible_pages(form->inner_tabs), c.inner_shown);
  }
  EXPECT_NE(GetFocus(), form->outer_tabs.handle());
  EXPECT_NE(GetFocus(), form->inner_tabs.handle());
}

TEST_F(window_test, a_radio_button_click_unchecks_its_sibling) {
  const sy::radio_button gb2312 = form->gb2312_radio, gbk = form->gbk_radio;
  for (const sy::radio_button& clicked : {gbk, gb2312, gbk}) {
    SendMessageA(clicked.handle(), BM_CLICK, 0, 0);
    pump_messages();
    EXPECT_EQ(gbk.is_checked(), clicked.handle() == gbk.handle());
    EXPECT_EQ(gb2312.is_checked(), clicked.handle() == gb2312.handle());
  }
}

// A radio button tells its parent when it loses the focus with the same code
// that a combo box uses for opening its list; only a combo box may take it so.
TEST_F(window_test, radio_buttons_keep_their_size_as_the_focus_comes_and_goes) {
  show_now(*form);
  SetForegroundWindow(window);
  const HWND gb2312 = form->gb2312_radio.handle(), gbk = form->gbk_radio.handle();
  const RECT gb2312_before = rect_in_parent(gb2312), gbk_before = rect_in_parent(gbk);
  for (int round = 0; round < 3; ++round) {
    for (HWND target : {gb2312, gbk, form->auto_frequency_check.handle()}) {
      SetFocus(target);
      pump_messages();
      ASSERT_EQ(GetFocus(), target);
    }
  }
  const RECT gb2312_after = rect_in_parent(gb2312), gbk_after = rect_in_parent(gbk);
  EXPECT_TRUE(EqualRect(&gb2312_after, &gb2312_before));
  EXPECT_TRUE(EqualRect(&gbk_after, &gbk_before));
}

// Height of the opened control as the combo box reports it. Wine reports the
// list's room below the selection field, not the whole height it was given,
// so on Wine the closed height is added back (a known Wine difference: this
// fails loudly if Wine starts to report as Windows does).
int opened_height(HWND list) {
  RECT closed{}, dropped{};
  GetWindowRect(list, &closed);
  SendMessageA(list, CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&dropped));
  const int reported = dropped.bottom - dropped.top;
  return running_under_wine() ? reported + (closed.bottom - closed.top) : reported;
}

TEST_F(window_test, an_opened_list_is_one_closed_height_per_item_up_to_eight_plus_one) {
  show_now(*form);
  struct list_case {
    const char* name;
    const sy::drop_down& list;
    int page;  // of outer_tabs
    int items_counted;
  } cases[] = {{"style_combo", form->style_combo, 1, 3},
               {"hotkey_combo (70 keys)", form->hotkey_combo, 2, 8},
               {"enter_key_combo", form->enter_key_combo, 3, 2},
               {"skin_combo, emptied", form->skin_combo, 2, 1}};
  form->skin_combo.clear();
  for (const list_case& c : cases) {
    SCOPED_TRACE(c.name);
    form->outer_tabs.select(c.page);
    RECT closed{};
    GetWindowRect(c.list.handle(), &closed);
    const int closed_height = closed.bottom - closed.top;
    SendMessageA(c.list.handle(), CB_SHOWDROPDOWN, TRUE, 0);
    pump_messages();
    EXPECT_EQ(opened_height(c.list.handle()), (c.items_counted + 1) * closed_height + 2);
    if (c.items_counted == 8) {
      // A long list fills all of it on screen, and scrolls.
      COMBOBOXINFO parts{};
      parts.cbSize = sizeof parts;
      GetComboBoxInfo(c.list.handle(), &parts);
      EXPECT_TRUE(GetWindowLongPtrA(parts.hwndList, GWL_STYLE) & WS_VSCROLL);
      RECT shown{};
      GetWindowRect(parts.hwndList, &shown);
      EXPECT_EQ(shown.bottom - closed.top, 9 * closed_height + 2);
    }
    SendMessageA(c.list.handle(), CB_SHOWDROPDOWN, FALSE, 0);
    pump_messages();
  }
}

// Whatever offset between closed height and selection field a list is
// fitted by, it lands on its closed height, and the offset that serves the
// next list is the one this system shows.
TEST(drop_down_fitting, lands_on_the_closed_height_from_a_right_or_a_wrong_offset) {
  HWND top = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(top, nullptr);
  const auto make_list = [top] {
    const DWORD style = WS_CHILD | CBS_DROPDOWNLIST | CBS_NOINTEGRALHEIGHT | WS_VSCROLL;
    HWND list = CreateWindowExW(0, L"COMBOBOX", L"", style, 10, 10, 100, 200, top, nullptr, nullptr, nullptr);
    SendMessageW(list, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return list;
  };
  const auto closed_height = [](HWND list) {
    RECT r{};
    GetWindowRect(list, &r);
    return int(r.bottom - r.top);
  };
  // The system's own offset, seen the plain way: a field set, the closed
  // height that follows.
  HWND probe = make_list();
  SendMessageW(probe, CB_SETITEMHEIGHT, WPARAM(-1), 20);
  const int system_offset = closed_height(probe) - 20;
  DestroyWindow(probe);

  for (const int start : {sy::LIKELY_DROP_DOWN_OFFSET, 0, 40}) {
    for (const int wanted : {22, 33}) {
      SCOPED_TRACE(testing::Message() << "offset to start from " << start << ", closed height " << wanted);
      HWND list = make_list();
      int offset = start;
      sy::fit_drop_down(list, wanted, offset);
      EXPECT_EQ(closed_height(list), wanted);
      EXPECT_EQ(offset, system_offset);
      DestroyWindow(list);
    }
  }
  DestroyWindow(top);
}

// A list filled with its drawing off draws again once the filling is over:
// an item added then to the opened list marks it for painting, and the list
// stays visible.
TEST(list_filling, leaves_the_list_drawing_its_changes) {
  HWND top = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(top, nullptr);
  const DWORD style = WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_NOINTEGRALHEIGHT | WS_VSCROLL;
  const sy::drop_down list(CreateWindowExW(0, L"COMBOBOX", L"", style, 10, 10, 100, 200, top, nullptr, nullptr, nullptr));
  {
    const sy::list_filling filling(list);
    for (const char* item : {"一", "二", "三"}) list.add_item(item);
    list.select(1);
  }
  EXPECT_EQ(list.count(), 3);
  EXPECT_EQ(list.selected_index(), 1);
  EXPECT_TRUE(IsWindowVisible(list.handle()));

  SendMessageW(list.handle(), CB_SHOWDROPDOWN, TRUE, 0);
  pump_messages();
  COMBOBOXINFO parts{};
  parts.cbSize = sizeof parts;
  ASSERT_TRUE(GetComboBoxInfo(list.handle(), &parts));
  ASSERT_TRUE(IsWindowVisible(parts.hwndList));
  UpdateWindow(parts.hwndList);
  ValidateRect(parts.hwndList, nullptr);
  list.add_item("四");
  RECT pending{};
  EXPECT_TRUE(GetUpdateRect(parts.hwndList, &pending, FALSE));
  SendMessageW(list.handle(), CB_SHOWDROPDOWN, FALSE, 0);
  DestroyWindow(top);
}

TEST_F(window_test, a_number_field_takes_any_text) {
  SendMessageA(form->speaker_tone_edit.handle(), WM_SETTEXT, 0, LPARAM(""));
  for (char c : std::string("abc-1x")) SendMessageA(form->speaker_tone_edit.handle(), WM_CHAR, WPARAM(c), 0);
  EXPECT_EQ(form->speaker_tone_edit.text(), "abc-1x");
}

TEST_F(window_test, only_a_users_click_runs_a_rule) {
  // The preview shows exactly while "候选窗使用背景图" is unchecked.
  const sy::check_box& image = form->background_image_check;
  const bool loaded = image.is_checked();
  ASSERT_EQ(form->preview_outer_panel.is_visible(), !loaded);

  // Changed by program: no click, so the preview stays as it was.
  image.set_checked(!loaded);
  pump_messages();
  EXPECT_EQ(form->preview_outer_panel.is_visible(), !loaded);
  image.set_checked(loaded);

  // Clicked: the check box flips first, then its rule follows it.
  for (bool checked : {!loaded, loaded}) {
    SendMessageA(image.handle(), BM_CLICK, 0, 0);
    pump_messages();
    EXPECT_EQ(image.is_checked(), checked);
    EXPECT_EQ(form->preview_outer_panel.is_visible(), !checked);
  }
}

TEST_F(window_test, mouse_movement_over_hinted_controls_reaches_the_hints) {
  ASSERT_NE(form->hint_window, nullptr);
  auto tools = [&] { return SendMessageA(form->hint_window, TTM_GETTOOLCOUNT, 0, 0); };
  const LRESULT at_start = tools();
  struct move_case {
    const char* name;
    HWND target;
    bool hinted;
  } cases[] = {{"window itself", window, false},
               {"auto_frequency_check", form->auto_frequency_check.handle(), true},
               {"speaker_tone_edit", form->speaker_tone_edit.handle(), true},
               {"search_total_label", form->search_total_label.handle(), false},
               {"candidate_count_edit", form->candidate_count_edit.handle(), false},
               {"style_combo", form->style_combo.handle(), false},
               {"gbk_radio", form->gbk_radio.handle(), false},
               {"basic_options_group", form->basic_options_group.handle(), false},
               {"ok_button", form->ok_button.handle(), false}};
  LRESULT expected = at_start;
  for (const move_case& c : cases) {
    SCOPED_TRACE(c.name);
    SendMessageA(c.target, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    if (c.hinted) ++expected;
    EXPECT_EQ(tools(), expected);
  }
}

// A tool's area is where resting the mouse shows the hint. Through a change of
// DPI and back it covers each registered control as the control is now, and
// a control first registered at the new DPI gets its area of then.
TEST_F(window_test, hint_areas_follow_their_controls_through_a_change_of_dpi) {
  ASSERT_NE(form->hint_window, nullptr);
  const int first = display_dpi(), other = first == 96 ? 144 : 96;
  auto expect_tools_cover_their_controls = [&](size_t count) {
    ASSERT_EQ(size_t(SendMessageA(form->hint_window, TTM_GETTOOLCOUNT, 0, 0)), count);
    for (size_t i = 0; i < count; ++i) {
      TOOLINFOA tool{};
      tool.cbSize = sizeof tool;
      char text[256] = {};
      tool.lpszText = text;
      ASSERT_TRUE(SendMessageA(form->hint_window, TTM_ENUMTOOLSA, i, LPARAM(&tool)));
      RECT client{};
      GetClientRect(tool.hwnd, &client);
      EXPECT_TRUE(EqualRect(&tool.rect, &client))
          << "tool " << i << ": " << tool.rect.right << "x" << tool.rect.bottom << ", control " << client.right << "x"
          << client.bottom;
    }
  };
  const HWND check = form->auto_frequency_check.handle(), field = form->speaker_tone_edit.handle();
  SendMessageA(check, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  SendMessageA(field, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  RECT before{};
  GetClientRect(check, &before);

  send_dpi_change(window, first, other);
  RECT after{};
  GetClientRect(check, &after);
  ASSERT_FALSE(EqualRect(&before, &after)) << "the change of DPI must resize the control for this test to show anything";
  expect_tools_cover_their_controls(2);
  SendMessageA(form->alarm_check.handle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  expect_tools_cover_their_controls(3);

  send_dpi_change(window, other, first);
  expect_tools_cover_their_controls(3);
}

TEST_F(window_test, enter_and_escape_neither_save_nor_close) {
  show_now(*form);
  SetFocus(form->auto_frequency_check.handle());
  for (HWND target : {window, form->auto_frequency_check.handle()}) {
    for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
      PostMessageA(target, WM_KEYDOWN, key, 0);
      PostMessageA(target, WM_KEYUP, key, 0);
    }
  }
  EXPECT_FALSE(pump_messages_for(100)) << "the window asked to close";
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(install.read_file("shuoyun.ini"), "<missing>");
}

// A window that cannot be created is reported, never awaited. Here the
// dialog's class name is taken by another window procedure of this process,
// which would keep every message away from the dialog.
TEST(window_creation, a_class_name_taken_by_another_procedure_gives_no_dialog) {
  temp_install install;
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  UnregisterClassA("sy_settings_window", instance);  // the dialog's own class, from earlier tests
  WNDCLASSA foreign{};
  foreign.lpfnWndProc = DefWindowProcA;
  foreign.hInstance = instance;
  foreign.lpszClassName = "sy_settings_window";
  ASSERT_NE(RegisterClassA(&foreign), 0);
  unsigned long error = 0;
  EXPECT_EQ(sy::build_settings_window(L"shuoyun.opt", &error), nullptr);
  EXPECT_EQ(error, static_cast<unsigned long>(ERROR_CLASS_ALREADY_EXISTS));
  EXPECT_EQ(FindWindowA("sy_settings_window", nullptr), nullptr) << "a window was left behind";
  EXPECT_FALSE(pump_messages());
  EXPECT_TRUE(UnregisterClassA("sy_settings_window", instance));
  EXPECT_EQ(install.read_file("shuoyun.ini"), "<missing>");
}

// A window the system refuses to create (its WM_NCCREATE answered FALSE)
// leaves the layer's window without a handle, and says so.
struct refusing_handler : sy::message_handler {
  bool handle_message(UINT message, WPARAM, LPARAM, LRESULT& result) override {
    if (message != WM_NCCREATE) return false;
    result = FALSE;
    return true;
  }
};

TEST(window_creation, a_refused_window_is_reported_by_create) {
  refusing_handler handler;
  sy::top_window window;
  EXPECT_FALSE(window.create(handler, "sy_refused_window", "refused", CS_NOCLOSE));
  EXPECT_EQ(window.handle(), nullptr);
  EXPECT_EQ(FindWindowA("sy_refused_window", nullptr), nullptr);
}

// Clearing the big icon takes away one that is there, and leaves a window
// that has none without one.
TEST(window_creation, clearing_the_big_icon_leaves_none_whether_one_was_set_or_not) {
  struct passing_handler : sy::message_handler {
    bool handle_message(UINT, WPARAM, LPARAM, LRESULT&) override { return false; }
  } handler;
  for (const bool with_icon : {true, false}) {
    SCOPED_TRACE(with_icon ? "an icon set" : "none set");
    sy::top_window window;
    ASSERT_TRUE(window.create(handler, "sy_icon_window", "icon"));
    const HICON icon = LoadIconW(nullptr, IDI_APPLICATION);
    if (with_icon) SendMessageW(window.handle(), WM_SETICON, ICON_BIG, LPARAM(icon));
    ASSERT_EQ(SendMessageW(window.handle(), WM_GETICON, ICON_BIG, 0), with_icon ? LRESULT(icon) : 0);
    window.clear_big_icon();
    EXPECT_EQ(SendMessageW(window.handle(), WM_GETICON, ICON_BIG, 0), 0);
    window.destroy();
  }
  UnregisterClassA("sy_icon_window", GetModuleHandleW(nullptr));
}

// A window made with its client size and place stands where it ends up from
// the start: the client size and the placing that follow move nothing. A
// window made at the default place gets both from them.
TEST(window_creation, a_window_made_with_its_client_size_and_place_is_already_there) {
  struct counting_handler : sy::message_handler {
    int placings = 0;
    bool handle_message(UINT message, WPARAM, LPARAM, LRESULT&) override {
      if (message == WM_WINDOWPOSCHANGED) ++placings;
      return false;
    }
  } handler;
  const SIZE client{421, 370};
  const POINT corner{200, 108};
  struct place_case {
    const char* name;
    sy::first_place place;
    bool centred;  // else at `corner`
    int placings;  // afterwards
  } cases[] = {{"made centred", sy::first_place::centred_on_screen(client), true, 0},
               {"made at a corner", sy::first_place::at(corner, client), false, 0},
               {"made at the default place, then centred", {}, true, 2},
               {"made at the default place, then moved", {}, false, 2}};
  for (const place_case& c : cases) {
    SCOPED_TRACE(c.name);
    sy::top_window window;
    ASSERT_TRUE(window.create(handler, "sy_placed_window", "placed", 0, sy::DIALOG_FRAME_STYLE,
                              sy::DIALOG_FRAME_EX_STYLE, c.place));
    handler.placings = 0;
    window.set_client_size(client.cx, client.cy);
    if (c.centred) {
      window.centre_on_screen();
    } else {
      window.move_to(corner.x, corner.y);
    }
    EXPECT_EQ(handler.placings, c.placings);
    RECT inside{}, outside{};
    GetClientRect(window.handle(), &inside);
    GetWindowRect(window.handle(), &outside);
    EXPECT_EQ(inside.right, window.scale(client.cx));
    EXPECT_EQ(inside.bottom, window.scale(client.cy));
    if (c.centred) {
      EXPECT_EQ(outside.left, (GetSystemMetrics(SM_CXSCREEN) - (outside.right - outside.left)) / 2);
      EXPECT_EQ(outside.top, (GetSystemMetrics(SM_CYSCREEN) - (outside.bottom - outside.top)) / 2);
    } else {
      EXPECT_EQ(outside.left, window.scale(corner.x));
      EXPECT_EQ(outside.top, window.scale(corner.y));
    }
    window.destroy();
  }
  UnregisterClassA("sy_placed_window", GetModuleHandleW(nullptr));
}

// The report is a box of its own, as there is no window to own it, and the
// exit code it gives is never 0.
TEST(window_creation, the_failure_is_told_in_a_box_without_owner) {
  struct report_case {
    unsigned long error;
    int exit_code;
    const char* number;
  } cases[] = {{ERROR_CLASS_ALREADY_EXISTS, ERROR_CLASS_ALREADY_EXISTS, "1410"}, {0, 1, nullptr}};
  for (const report_case& c : cases) {
    SCOPED_TRACE(c.error);
    std::string text;
    HWND owner = HWND(1);
    std::thread user([&] {
      for (int waited = 0; waited < 10000; waited += 20) {
        HWND box = find_top_level([](HWND w) {
          return process_of(w) == GetCurrentProcessId() && class_of(w) == "#32770" && IsWindowVisible(w) &&
                 window_text(w) == "朔云中文系统设置";
        });
        if (box) {
          char buffer[512] = {};
          GetDlgItemTextA(box, 0xFFFF, buffer, sizeof buffer);
          text = buffer;
          owner = GetWindow(box, GW_OWNER);
          PostMessageA(box, WM_COMMAND, IDOK, 0);
          return;
        }
        Sleep(20);
      }
    });
    EXPECT_EQ(sy::report_window_failure(L"朔云中文系统设置", c.error), c.exit_code);
    user.join();
    EXPECT_EQ(owner, nullptr);
    EXPECT_NE(text.find("无法创建"), std::string::npos) << text;
    if (c.number) {
      EXPECT_NE(text.find(c.number), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace sy_test
