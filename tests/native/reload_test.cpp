/*
 * Pins the reload message constants and how reload requests reach the input method window.
 * reload_codes_for turns a file path into reload codes, and the two notify functions drive a
 * window_system, implemented here by recording_windows, which logs each call so every case states
 * the whole exchange. notify_settings_reload uses the command-line handle if it is a live window,
 * and otherwise looks up the window by class. notify_file_reload looks up by class only and sends
 * one message per code. Both stop after the first message left unanswered, and both report
 * nothing_sent when no window is found.
 */
#include "common/reload.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using sy::window_handle;

TEST(reload, message_and_codes) {
  EXPECT_EQ(sy::RELOAD_MESSAGE, 0x0400u + 100);
  EXPECT_EQ(sy::RELOAD_SETTINGS, 'i');
  EXPECT_EQ(sy::RELOAD_USER_TABLE, 'q');
  EXPECT_EQ(sy::RELOAD_QUICK_PHRASES, 'p');
  EXPECT_STREQ(sy::INPUT_METHOD_WINDOW_CLASS, "SYCLASS_UI");
}

// Each code comes from a case-sensitive substring test in the fixed order shuoyun.usr,
// shuoyun.ini, quick.mb, so 'quick.mb shuoyun.ini shuoyun.usr' still yields 113, 105, 112.
TEST(reload_codes_for, substring_searches_in_fixed_order) {
  const struct {
    const char* file;
    std::vector<int> expected;
  } cases[] = {
      {"C:\\IME\\shuoyun.usr", {113}},
      {"C:\\IME\\SHUOYUN.USR", {}},  // case-sensitive
      {"C:\\IME\\shuoyun.usr.bak", {113}},
      {"C:\\IME\\shuoyun.ini", {105}},
      {"C:\\IME\\quick.mb", {112}},
      {"D:\\quick.mb\\shuoyun.ini", {105, 112}},
      {"quick.mb shuoyun.ini shuoyun.usr", {113, 105, 112}},
      {"C:\\IME\\readme.txt", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(sy::reload_codes_for(c.file), c.expected) << c.file;
}

// Records every call in order, as text, so that a test states the whole
// conversation with the window system.
struct recording_windows : sy::window_system {
  std::set<window_handle> live;  // windows that exist
  window_handle input_method = 0;  // the window of class SYCLASS_UI, 0 when none
  std::set<int> unanswered;        // codes whose message is not answered in time
  std::vector<std::string> calls;

  // A handle is live only when it is listed in live. It is logged as passed, so a negative handle
  // shows as such.
  bool is_window(window_handle window) override {
    calls.push_back("is_window " + std::to_string(window));
    return live.count(window) != 0;
  }
  window_handle find_input_method_window() override {
    calls.push_back("find");
    return input_method;
  }
  // Reports no answer for codes listed in unanswered, so one code can time out while others are
  // answered.
  bool send_reload(window_handle window, int code) override {
    calls.push_back("send " + std::to_string(window) + " " + std::to_string(code));
    return unanswered.count(code) == 0;
  }
};

using sy::reload_outcome;
constexpr reload_outcome NOTHING = reload_outcome::nothing_sent;
constexpr reload_outcome ANSWERED = reload_outcome::answered;
constexpr reload_outcome NOT_ANSWERED = reload_outcome::not_answered;

TEST(notify_settings_reload, command_line_window_first_then_class) {
  const struct {
    const char* name;
    // The handle is signed, so a negative value reaches is_window unchanged and, not being live,
    // falls back to the class lookup.
    int32_t command_line_window;
    std::set<window_handle> live;
    window_handle input_method;
    std::set<int> unanswered;
    std::vector<std::string> calls;
    reload_outcome outcome;
  } cases[] = {
      {"live handle wins over the class", 1234, {1234, 77}, 77, {}, {"is_window 1234", "send 1234 105"}, ANSWERED},
      {"no handle, input method running", 0, {77}, 77, {}, {"is_window 0", "find", "send 77 105"}, ANSWERED},
      {"stale handle falls back to the class", 999, {77}, 77, {}, {"is_window 999", "find", "send 77 105"}, ANSWERED},
      {"nothing to notify", 0, {}, 0, {}, {"is_window 0", "find"}, NOTHING},
      {"stale handle, no input method", 999, {}, 0, {}, {"is_window 999", "find"}, NOTHING},
      {"negative handle is just stale", -1553, {77}, 77, {}, {"is_window -1553", "find", "send 77 105"}, ANSWERED},
      // A window that does not answer is not tried again, nor another one found by class.
      {"hung command-line window", 1234, {1234, 77}, 77, {105}, {"is_window 1234", "send 1234 105"}, NOT_ANSWERED},
      {"hung input method", 0, {77}, 77, {105}, {"is_window 0", "find", "send 77 105"}, NOT_ANSWERED},
  };
  for (const auto& c : cases) {
    // A fresh recorder per case keeps the call log to that case alone.
    recording_windows ws;
    ws.live = c.live;
    ws.input_method = c.input_method;
    ws.unanswered = c.unanswered;
    EXPECT_EQ(sy::notify_settings_reload(ws, c.command_line_window), c.outcome) << c.name;
    EXPECT_EQ(ws.calls, c.calls) << c.name;
  }
}

// No command-line handle is used here. The window is found by class once, and no message is sent
// when the path yields no code or no window is found.
TEST(notify_file_reload, one_window_and_one_message_per_code) {
  const struct {
    const char* file;
    window_handle input_method;
    std::set<int> unanswered;
    std::vector<std::string> calls;
    reload_outcome outcome;
  } cases[] = {
      {"C:\\IME\\shuoyun.usr", 77, {}, {"find", "send 77 113"}, ANSWERED},
      {"D:\\quick.mb\\shuoyun.ini", 77, {}, {"find", "send 77 105", "send 77 112"}, ANSWERED},
      {"C:\\IME\\readme.txt", 77, {}, {"find"}, NOTHING},
      {"C:\\IME\\shuoyun.usr", 0, {}, {"find"}, NOTHING},
      {"D:\\quick.mb\\shuoyun.ini", 0, {}, {"find"}, NOTHING},
      // The first unanswered code ends the notification: the wait is bounded once, not per code.
      {"D:\\quick.mb\\shuoyun.ini", 77, {105}, {"find", "send 77 105"}, NOT_ANSWERED},
      {"D:\\quick.mb\\shuoyun.ini", 77, {112}, {"find", "send 77 105", "send 77 112"}, NOT_ANSWERED},
      {"C:\\IME\\shuoyun.usr", 77, {113}, {"find", "send 77 113"}, NOT_ANSWERED},
  };
  for (const auto& c : cases) {
    recording_windows ws;
    ws.input_method = c.input_method;
    ws.unanswered = c.unanswered;
    EXPECT_EQ(sy::notify_file_reload(ws, c.file), c.outcome) << c.file;
    EXPECT_EQ(ws.calls, c.calls) << c.file;
  }
}

}  // namespace
