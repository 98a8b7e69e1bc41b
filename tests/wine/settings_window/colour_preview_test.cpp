// The colour preview on page 候选窗: its layout at start-up, the pixels of
// its frame, and the five pickers driven through the real colour dialog as a
// user drives it, from a second thread while the dialog runs modally here.

#include "tests/wine/settings_window/test_support.h"

#include <colordlg.h>
#include <gtest/gtest.h>

#include <commctrl.h>

#include <atomic>
#include <thread>
#include <vector>

namespace sy_test {
namespace {

constexpr COLORREF DEFAULT_BACKGROUND = RGB(255, 255, 234);
constexpr COLORREF DEFAULT_BORDER = RGB(205, 219, 239);

// Reads one client-area pixel through a fresh DC, so the window must be shown and painted for the
// value to mean anything; the DC is released before returning so the many calls from the outline
// loops do not hold DCs.
COLORREF pixel(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  const COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return colour;
}

// Formats a colour for failure messages, e.g. RGB(205, 219, 239) gives "205,219,239".
std::string rgb_text(COLORREF c) {
  return std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," + std::to_string(GetBValue(c));
}

// Every pixel of the one-pixel rectangle outline with these corners has the colour.
testing::AssertionResult outline_is(HWND window, int left, int top, int right, int bottom, COLORREF colour) {
  // Top and bottom rows first, corners included; both bounds are inclusive, so left 0 and right
  // 342 check 343 columns.
  for (int x = left; x <= right; ++x) {
    for (int y : {top, bottom}) {
      if (pixel(window, x, y) != colour) {
        // Stops at the first wrong pixel, reading it again for the message.
        return testing::AssertionFailure() << "(" << x << "," << y << ") is " << rgb_text(pixel(window, x, y))
                                           << ", not " << rgb_text(colour);
      }
    }
  }
  // Then the left and right columns, which check the four corners a second time.
  for (int y = top; y <= bottom; ++y) {
    for (int x : {left, right}) {
      if (pixel(window, x, y) != colour) {
        return testing::AssertionFailure() << "(" << x << "," << y << ") is " << rgb_text(pixel(window, x, y))
                                           << ", not " << rgb_text(colour);
      }
    }
  }
  return testing::AssertionSuccess();
}

// The outline `inset` pixels in from the edge of the frame panel's client area.
testing::AssertionResult ring_is(HWND frame, int inset, COLORREF colour) {
  // The client rectangle's right and bottom are exclusive, hence the -1: a 343 by 47 client area
  // puts inset 0 at (0,0)-(342,46), the figures the default-colour test checks at 96 DPI.
  RECT client{};
  GetClientRect(frame, &client);
  return outline_is(frame, inset, inset, client.right - 1 - inset, client.bottom - 1 - inset, colour);
}

// The frame's two one-pixel outlines: along the edge, and as far in as two
// pixels at 96 DPI are at the display's scale; every line between them, and
// between the inner one and the inner panel, shows the background.
testing::AssertionResult frame_is(HWND frame, COLORREF border, COLORREF background, int dpi = display_dpi()) {
  // At 96 DPI inner is 2 and panel is 4, so insets 0 and 2 must be border and 1 and 3 background;
  // at 144 DPI inner is 3 and panel 6, so 0 and 3 are border and 1, 2, 4, 5 background. The loop
  // stops before panel, where the inner panel starts.
  const int inner = MulDiv(2, dpi, 96), panel = MulDiv(4, dpi, 96);
  for (int inset = 0; inset < panel; ++inset) {
    const COLORREF wanted = inset == 0 || inset == inner ? border : background;
    // The failing ring's message gets its inset appended, so the report names which ring was
    // wrong.
    if (testing::AssertionResult ring = ring_is(frame, inset, wanted); !ring) {
      return ring << " (" << inset << " in from the edge)";
    }
  }
  return testing::AssertionSuccess();
}

// What the user does in the colour dialog.
struct colour_choice {
  // When false, Cancel is clicked without touching the colour fields, and add_to_custom is
  // ignored.
  bool confirm = true;
  COLORREF colour = 0;
  // Clicks the dialog's add-to-custom button after the colour is typed, so the typed colour goes
  // into a custom slot.
  bool add_to_custom = false;
};

// The colour dialog the user met: the colour it started from, and whether it came at all.
struct dialog_seen {
  // Stays false, with initial left at 0, when no dialog turned up within the wait.
  bool appeared = false;
  COLORREF initial = 0;
};

// Returns the first visible top-level dialog-class window owned by `owner`, or null; requiring the
// owner and visibility keeps other dialogs and one still being created from matching.
HWND find_colour_dialog(HWND owner) {
  struct search {
    HWND owner;
    HWND found;
  } s{owner, nullptr};
  EnumWindows(
      [](HWND window, LPARAM data) CALLBACK -> BOOL {
        auto* s = reinterpret_cast<search*>(data);
        if (class_of(window) == "#32770" && GetWindow(window, GW_OWNER) == s->owner && IsWindowVisible(window)) {
          s->found = window;
          // Returning FALSE ends the enumeration at the first match.
          return FALSE;
        }
        return TRUE;
      },
      LPARAM(&s));
  return s.found;
}

// Clicks the label and, from another thread, acts in the dialog it opens.
dialog_seen pick_through_dialog(const sy::settings_form& form, const sy::label& label, colour_choice choice) {
  dialog_seen seen;
  // Set by the user thread and polled by this thread, which has to keep pumping because the click
  // runs the colour dialog modally here.
  std::atomic<bool> done{false};
  HWND owner = form.settings_window.handle();
  // Captures `seen` and `choice` by reference; `seen` is read only after the join below.
  std::thread user([&] {
    HWND dialog = nullptr;
    // Polls every 20 ms for up to 10000 ms; if nothing appears the thread only sets done, and the
    // caller's check of `appeared` reports it.
    for (int waited = 0; waited < 10000 && !dialog; waited += 20) {
      Sleep(20);
      dialog = find_colour_dialog(owner);
    }
    if (dialog) {
      seen.appeared = true;
      // The red, green and blue edit fields show the colour the dialog was opened with.
      seen.initial = RGB(GetDlgItemInt(dialog, COLOR_RED, nullptr, FALSE),
                         GetDlgItemInt(dialog, COLOR_GREEN, nullptr, FALSE),
                         GetDlgItemInt(dialog, COLOR_BLUE, nullptr, FALSE));
      if (choice.confirm) {
        SetDlgItemInt(dialog, COLOR_RED, GetRValue(choice.colour), FALSE);
        SetDlgItemInt(dialog, COLOR_GREEN, GetGValue(choice.colour), FALSE);
        SetDlgItemInt(dialog, COLOR_BLUE, GetBValue(choice.colour), FALSE);
        if (choice.add_to_custom) SendMessageA(GetDlgItem(dialog, COLOR_ADD), BM_CLICK, 0, 0);
      }
      // This SendMessage crosses threads, so it is handled when the modal loop on the main thread
      // retrieves messages; OK applies the typed fields, Cancel discards them.
      SendMessageA(GetDlgItem(dialog, choice.confirm ? IDOK : IDCANCEL), BM_CLICK, 0, 0);
    }
    done = true;
  });
  // While the dialog is modal this call does not return until the user thread closes it; the loop
  // then waits out the thread in case the click returned without a dialog.
  click(label.handle());
  while (!done) pump_messages_for(20);
  // The thread refers to locals of this function, so it must finish before they go.
  user.join();
  // Drains what closing the dialog and applying the colour queued, so repainting is done before
  // callers read pixels.
  pump_messages();
  return seen;
}

class colour_preview_test : public testing::Test {
 protected:
  // The ini is written before build_dialog reads it; tab 1 holds the preview, and showing it
  // paints the frame so pixel reads see real output.
  void SetUp() override {
    // Every colour at its default; only the background picture is off, or
    // the preview would be hidden.
    install.write_file("shuoyun.ini", "[高级设置]\r\n汉字候选使用背景图=0\r\n");
    form = build_dialog();
    form->outer_tabs.select(1);
    show_now(*form);
  }

  // The five colours as the controls hold them.
  struct colours {
    // background and border come from the inner and frame panels' background colours; the other
    // three are the sample labels' text colours.
    COLORREF background, border, text, hint_code, auto_phrase;
    bool operator==(const colours& o) const {
      return background == o.background && border == o.border && text == o.text && hint_code == o.hint_code &&
             auto_phrase == o.auto_phrase;
    }
  };
  colours held() const {
    return {form->preview_inner_panel.background_colour(), form->preview_frame_panel.background_colour(),
            form->text_colour_label.text_colour(), form->hint_code_colour_label.text_colour(),
            form->auto_phrase_colour_label.text_colour()};
  }

  // Declared before `form`, so the form is destroyed before the install.
  temp_install install;
  std::unique_ptr<sy::settings_form> form;
};

// The frame and inner panels as start-up lays them out, and the samples in
// one row at 15 (they were built at 14), at `dpi`.
void expect_preview_laid_out_for(const sy::settings_form& form, int dpi) {
  // Scales a 96 DPI figure with MulDiv, which rounds: at 144 DPI s(5) is 8 and s(343) is 515.
  const auto s = [dpi](int value) { return MulDiv(value, dpi, 96); };
  const RECT frame = rect_in_parent(form.preview_frame_panel.handle());
  const RECT inner = rect_in_parent(form.preview_inner_panel.handle());
  // Each edge is a scaled position plus a scaled size, not a scaled sum, so roundings add up: at
  // 144 DPI the frame's right is 8 + 515 = 523, where s(348) would be 522.
  const RECT frame_wanted{s(5), s(6), s(5) + s(343), s(6) + s(47)}, inner_wanted{s(4), s(4), s(4) + s(335), s(4) + s(37)};
  EXPECT_TRUE(EqualRect(&frame, &frame_wanted));
  EXPECT_TRUE(EqualRect(&inner, &inner_wanted));
  // Samples step 62 pixels apart from 16 at 96 DPI; each label's left must equal its scaled x and
  // its top s(15).
  const std::pair<const sy::label&, int> samples[] = {{form.text_colour_label, 16},
                                                     {form.background_colour_label, 78},
                                                     {form.border_colour_label, 140},
                                                     {form.auto_phrase_colour_label, 202},
                                                     {form.hint_code_colour_label, 264}};
  for (const auto& [sample, x] : samples) {
    const RECT r = rect_in_parent(sample.handle());
    EXPECT_EQ(r.left, s(x));
    EXPECT_EQ(r.top, s(15));
  }
}

TEST_F(colour_preview_test, start_up_lays_out_the_frame_and_inner_panels) {
  expect_preview_laid_out_for(*form, display_dpi());
  // find_colour_dialog looks for a dialog owned by the settings window, so this ownership is what
  // lets the picker tests find it.
  EXPECT_EQ(form->colour_dialog.owner(), form->settings_window.handle());
  // All custom slots start white; the custom-colour test relies on that for slots 1 to 15.
  for (COLORREF custom : form->colour_dialog.custom_colours()) EXPECT_EQ(custom, RGB(255, 255, 255));
}

TEST_F(colour_preview_test, a_change_of_dpi_lays_out_and_draws_the_preview_anew) {
  // Picks whichever of 96 and 144 the display is not, so the change always alters the scale.
  const int other = display_dpi() == 96 ? 144 : 96;
  send_dpi_change(form->settings_window.handle(), display_dpi(), other);
  pump_messages();
  expect_preview_laid_out_for(*form, other);
  // The rings are checked at the new scale, not the display's.
  EXPECT_TRUE(frame_is(form->preview_frame_panel.handle(), DEFAULT_BORDER, DEFAULT_BACKGROUND, other));
}

TEST_F(colour_preview_test, default_colours_draw_two_outlines_with_a_ring_between) {
  HWND frame = form->preview_frame_panel.handle();
  // Exact coordinates only hold at 96 DPI; frame_is below checks the scaled pattern at any DPI.
  if (display_dpi() == 96) {  // the figures themselves, as the user has always seen them
    EXPECT_TRUE(outline_is(frame, 0, 0, 342, 46, DEFAULT_BORDER));
    EXPECT_TRUE(outline_is(frame, 2, 2, 340, 44, DEFAULT_BORDER));
    EXPECT_TRUE(outline_is(frame, 1, 1, 341, 45, DEFAULT_BACKGROUND));
    EXPECT_TRUE(outline_is(frame, 3, 3, 339, 43, DEFAULT_BACKGROUND)) << "between the inner outline and the inner panel";
  }
  EXPECT_TRUE(frame_is(frame, DEFAULT_BORDER, DEFAULT_BACKGROUND));
  EXPECT_EQ(pixel(form->preview_inner_panel.handle(), 2, 2), DEFAULT_BACKGROUND);

  // The three text defaults are black, and the hint code and auto phrase colours as given.
  const colours expected{DEFAULT_BACKGROUND, DEFAULT_BORDER, RGB(0, 0, 0), RGB(47, 3, 222), RGB(255, 0, 128)};
  EXPECT_TRUE(held() == expected);
  for (const sy::label& sample : {form->text_colour_label, form->background_colour_label, form->border_colour_label,
                                  form->auto_phrase_colour_label, form->hint_code_colour_label}) {
    EXPECT_EQ(sample.background_colour(), DEFAULT_BACKGROUND);
    EXPECT_EQ(pixel(sample.handle(), 0, 0), DEFAULT_BACKGROUND);
  }
}

TEST_F(colour_preview_test, a_new_border_colour_redraws_both_outlines_only) {
  const colours before = held();
  // Only the two outlines are drawn in the border colour, so the background-coloured rings between
  // them must stay as they were.
  const dialog_seen seen = pick_through_dialog(*form, form->border_colour_label, {true, RGB(255, 0, 0)});
  ASSERT_TRUE(seen.appeared);
  // The dialog opens from the border colour currently held.
  EXPECT_EQ(seen.initial, DEFAULT_BORDER);

  EXPECT_TRUE(frame_is(form->preview_frame_panel.handle(), RGB(255, 0, 0), DEFAULT_BACKGROUND));
  colours expected = before;
  expected.border = RGB(255, 0, 0);
  EXPECT_TRUE(held() == expected);
}

TEST_F(colour_preview_test, a_new_background_fills_panel_ring_and_every_sample) {
  // White differs from the default background, so each place that takes the new colour shows it.
  const dialog_seen seen = pick_through_dialog(*form, form->background_colour_label, {true, RGB(255, 255, 255)});
  ASSERT_TRUE(seen.appeared);
  EXPECT_EQ(seen.initial, DEFAULT_BACKGROUND);

  const COLORREF white = RGB(255, 255, 255);
  EXPECT_EQ(pixel(form->preview_inner_panel.handle(), 2, 2), white);
  EXPECT_TRUE(frame_is(form->preview_frame_panel.handle(), DEFAULT_BORDER, white));
  for (const sy::label& sample : {form->text_colour_label, form->background_colour_label, form->border_colour_label,
                                  form->auto_phrase_colour_label, form->hint_code_colour_label}) {
    EXPECT_EQ(sample.background_colour(), white);
    EXPECT_EQ(pixel(sample.handle(), 0, 0), white);
  }
}

TEST_F(colour_preview_test, each_text_picker_changes_its_own_colour_and_starts_from_it) {
  struct picker_case {
    const char* name;
    const sy::label& label;
    // A pointer to one field of colours lets each case read the field it starts from and set the
    // field it expects to change.
    COLORREF colours::*colour;
  } cases[] = {{"汉字色", form->text_colour_label, &colours::text},
               {"提示码", form->hint_code_colour_label, &colours::hint_code},
               {"自动词", form->auto_phrase_colour_label, &colours::auto_phrase}};
  // SCOPED_TRACE tags failures with the case name; the ASSERT_TRUE below ends the whole test, not
  // just the case.
  for (const picker_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilt from the controls each round, so earlier cases' changes are carried forward.
    colours expected = held();
    const dialog_seen seen = pick_through_dialog(*form, c.label, {true, RGB(10, 200, 30)});
    ASSERT_TRUE(seen.appeared);
    EXPECT_EQ(seen.initial, expected.*c.colour);
    expected.*c.colour = RGB(10, 200, 30);
    EXPECT_TRUE(held() == expected);
  }
}

TEST_F(colour_preview_test, cancelling_the_dialog_changes_nothing) {
  const colours before = held();
  // The cancelled colour differs from every default, so any leak of it into a control would show.
  for (const sy::label& label : {form->text_colour_label, form->background_colour_label, form->border_colour_label}) {
    const dialog_seen seen = pick_through_dialog(*form, label, {false, RGB(1, 2, 3)});
    ASSERT_TRUE(seen.appeared);
  }
  EXPECT_TRUE(held() == before);
  EXPECT_TRUE(frame_is(form->preview_frame_panel.handle(), DEFAULT_BORDER, DEFAULT_BACKGROUND));
}

TEST_F(colour_preview_test, custom_colours_last_from_one_picker_to_the_next) {
  // Confirms and adds to the custom colours; with every slot white at start, the added colour
  // lands in slot 0.
  pick_through_dialog(*form, form->border_colour_label, {true, RGB(12, 34, 56), true});
  EXPECT_EQ(form->colour_dialog.custom_colours()[0], RGB(12, 34, 56));
  // A second, cancelled dialog must still carry slot 0, so custom colours are kept by the form's
  // colour dialog across openings.
  pick_through_dialog(*form, form->text_colour_label, {false});
  EXPECT_EQ(form->colour_dialog.custom_colours()[0], RGB(12, 34, 56));
  // The other 15 slots stay white.
  for (size_t i = 1; i < 16; ++i) EXPECT_EQ(form->colour_dialog.custom_colours()[i], RGB(255, 255, 255));
}

TEST_F(colour_preview_test, the_style_list_does_not_touch_the_preview) {
  const colours before = held();
  // The change notification is then sent to the combo's parent by hand, so it reacts as it would
  // to a user choosing a style.
  form->style_combo.select(1);
  SendMessageA(GetParent(form->style_combo.handle()), WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE),
               LPARAM(form->style_combo.handle()));
  // Forces a fresh paint so that anything the style change left for painting shows in the pixels.
  form->preview_frame_panel.repaint();
  pump_messages();
  EXPECT_TRUE(held() == before);
  EXPECT_TRUE(frame_is(form->preview_frame_panel.handle(), DEFAULT_BORDER, DEFAULT_BACKGROUND));
}

// Painting the frame only paints: every move and colour change of the samples
// is done where the colours change, so nothing reaches another window while
// the frame panel handles WM_PAINT, the first painting included.
bool g_painting_frame = false;
// Each message any watched window received while the frame's WM_PAINT was running; messages posted
// and handled after painting are not recorded.
std::vector<std::pair<HWND, UINT>> g_reached_while_painting;

// Only WM_PAINT raises the flag, and only for as long as the original handling runs.
LRESULT CALLBACK watch_frame(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
  if (message != WM_PAINT) return DefSubclassProc(window, message, wparam, lparam);
  g_painting_frame = true;
  const LRESULT result = DefSubclassProc(window, message, wparam, lparam);
  g_painting_frame = false;
  return result;
}

// Records first, then passes the message on unchanged.
LRESULT CALLBACK watch_sample(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
  if (g_painting_frame) g_reached_while_painting.push_back({window, message});
  return DefSubclassProc(window, message, wparam, lparam);
}

// Builds its own form rather than using the fixture, so the watchers are installed before the
// first painting.
TEST(colour_preview_painting, moves_and_recolours_nothing) {
  temp_install install;
  install.write_file("shuoyun.ini", "[高级设置]\r\n汉字候选使用背景图=0\r\n");
  std::unique_ptr<sy::settings_form> form = build_dialog();
  // The same ID is used to install and to remove each subclass.
  constexpr UINT_PTR WATCH = 0x7E57;
  SetWindowSubclass(form->preview_frame_panel.handle(), watch_frame, WATCH, 0);
  std::vector<HWND> watched{form->preview_inner_panel.handle()};
  // Watched windows are the inner panel and every sample label.
  for (const sy::label& sample : form->preview_samples()) watched.push_back(sample.handle());
  for (HWND window : watched) SetWindowSubclass(window, watch_sample, WATCH, 0);
  g_reached_while_painting.clear();

  std::vector<RECT> before;
  // Positions are taken before the first show, so a move made by that painting is caught too.
  for (HWND window : watched) before.push_back(rect_in_parent(window));
  form->outer_tabs.select(1);
  show_now(*form);  // the first painting
  form->preview_frame_panel.repaint();
  pump_messages();

  // Any recorded message is a failure, naming the message number and window.
  for (const auto& [window, message] : g_reached_while_painting) {
    ADD_FAILURE() << "message " << message << " reached window " << window << " while the frame painted";
  }
  for (size_t i = 0; i < watched.size(); ++i) {
    const RECT after = rect_in_parent(watched[i]);
    EXPECT_TRUE(EqualRect(&after, &before[i])) << "window " << i << " moved";
  }
  for (const sy::label& sample : form->preview_samples()) {
    // Samples must still show the default background, so painting did not recolour them.
    EXPECT_EQ(pixel(sample.handle(), 0, 0), DEFAULT_BACKGROUND);
  }
  // Subclasses are removed while the windows still exist, before the form is destroyed at the end
  // of scope.
  for (HWND window : watched) RemoveWindowSubclass(window, watch_sample, WATCH);
  RemoveWindowSubclass(form->preview_frame_panel.handle(), watch_frame, WATCH);
}

}  // namespace
}  // namespace sy_test
