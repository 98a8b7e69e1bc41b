#pragma once
// Finding and reading windows on the desktop, whichever process owns them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace sy_test {

// The text read through the wide API, as GBK: the same on every code page.
std::string window_text(HWND window);
// The text read through the ANSI API: the bytes an ANSI program sees.
std::string ansi_window_text(HWND window);
std::string class_of(HWND window);
DWORD process_of(HWND window);  // the id of the process that owns it

// The first top-level window for which `test` holds, or null.
template <typename Test>
HWND find_top_level(Test test) {
  struct search {
    Test* test;
    HWND found;
  } state{&test, nullptr};
  EnumWindows(
      [](HWND window, LPARAM data) CALLBACK -> BOOL {
        auto* s = reinterpret_cast<search*>(data);
        if (!(*s->test)(window)) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&state));
  return state.found;
}

// Every descendant of `parent`, in the order the system enumerates them.
std::vector<HWND> children_of(HWND parent);

// A bare window of this thread with its own class and window procedure, for
// recording the messages other code sends.
HWND create_window_of_class(const char* class_name, WNDPROC procedure, DWORD style);

// Handles this thread's pending messages until none is left. A quit message,
// which a closing window posts, is dropped: the result tells whether one came.
bool pump_messages();

// A window of fixed size answers WM_GETMINMAXINFO with its present outer
// size as both the smallest and the largest size it may be dragged to.
testing::AssertionResult tracking_size_is_fixed(HWND window);

// Brings `window` to the foreground and types Alt+F4 as real keyboard input.
// False when the window did not come to the foreground, so that the key
// could not have reached it (a test then proves nothing and should fail).
bool type_alt_f4_to(HWND window);
// The same for a window of another process: false unless the desktop took the
// F4 key (pressed since the last look) for the foreground window and that
// window's thread then answers a message within the time-out. No key state
// shows when the window took the keys: Wine sets an attached thread's key
// state from the desktop's as keys are queued, and its toggle bits then follow
// every press on the desktop since the prefix's Wine started.
bool type_alt_f4_and_wait_until_taken(HWND window, DWORD timeout_ms = 10000);

// The display's DPI, as the programs' windows take it (96 unless the test
// runs in a prefix of another scale), and a figure given at 96 DPI scaled to it
// the way the window layer scales it.
int display_dpi();
inline int at_display_scale(int value) { return MulDiv(value, display_dpi(), 96); }

// Sends `window` the WM_DPICHANGED that Windows sends when the window moves
// to a monitor of another scale, with the rectangle Windows suggests: the
// same top-left corner, the outer size scaled from `from` to `to` DPI.
// (Wine's monitors all share one scale, so no window of it moves so.)
void send_dpi_change(HWND window, int from, int to);

// A window of this thread in the foreground, standing in for whatever the
// user works with when a program is started again: a second start must bring
// its first one back in front of it. Gone with the object.
class window_in_front {
 public:
  window_in_front();
  ~window_in_front();
  window_in_front(const window_in_front&) = delete;
  window_in_front& operator=(const window_in_front&) = delete;
  // False when it never reached the foreground (the test then proves nothing).
  bool in_front() const { return in_front_; }

 private:
  HWND window_ = nullptr;
  bool in_front_ = false;
};

// Handles this thread's messages until `ms` have passed.
void pump_messages_for_ms(DWORD ms);

// Tests that assert how Wine itself behaves check this first.
bool running_under_wine();

}  // namespace sy_test
