#pragma once
// A top-level window for a form: the form answers its messages, this class
// owns the rest (the window class, the font its controls share, a size the
// user cannot change, the message loop).

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace sy {

class layout_table;  // ui/layer_internal.h
class colour_table;  // ui/layer_internal.h

// What a form implements to answer its window's messages. Return true when
// the message was answered; `result` is then the window procedure's result.
struct message_handler {
  virtual bool handle_message(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) = 0;
  // Sees each message the loop takes before it is dispatched (keyboard
  // shortcuts, a modeless dialog's keys); true when it was handled so.
  virtual bool translate_message(MSG& /*message*/) { return false; }

 protected:
  ~message_handler() = default;
};

// The frame of both programs' windows: caption, system menu and sizing
// border (whose dragging fix_size stops), no minimise or maximise box, and
// the modal dialog's edge, which also keeps the caption free of an icon.
inline constexpr DWORD DIALOG_FRAME_STYLE = WS_OVERLAPPEDWINDOW & ~DWORD(WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
inline constexpr DWORD DIALOG_FRAME_EX_STYLE = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;

// Where a top-level window stands when it is made: its client area (as at
// 96 DPI) and its outer top-left corner (as at 96 DPI, from the screen's
// corner), or the centre of the primary display. No client area: the
// system's default place and size.
struct first_place {
  SIZE client{};
  bool centred = true;
  POINT corner{};  // where not centred

  static first_place centred_on_screen(SIZE client) { return {client, true, {}}; }
  static first_place at(POINT corner, SIZE client) { return {client, false, corner}; }
};

class top_window {
 public:
  top_window();
  top_window(const top_window&) = delete;
  top_window& operator=(const top_window&) = delete;
  ~top_window();  // destroys the window if it still exists

  // Creates the window hidden, with the frame of `style` and `ex_style`
  // (WS_EX_CONTROLPARENT is always added), at `place`, at the primary
  // display's scale. Styles, size and place changed after the window exists
  // each cost a placing of the frame (and a window made on a monitor of
  // another scale is laid out twice), so a window is made with the styles
  // it keeps and, where it knows them, where it will stand: set_client_size,
  // move_to and centre_on_screen then find it in place.
  // The class name is ASCII, the caption GBK. The handler sees every message from WM_NCCREATE's
  // successors on, after the layer's own answers (ui/controls.h).
  // `class_style` goes to the window class; CS_NOCLOSE gives a window with no
  // close command at all: no Close item, no close button, no Alt+F4 and no
  // SC_CLOSE, while a WM_CLOSE sent or posted to it still reaches the handler.
  // `owner`: the window this one stays above and goes with (a small box of
  // a program's own), or none.
  // False when the window could not be made: creation_error() says why.
  bool create(message_handler& handler, const char* class_name, const char* caption, UINT class_style = 0,
              DWORD style = WS_OVERLAPPEDWINDOW, DWORD ex_style = 0, const first_place& place = {},
              HWND owner = nullptr);
  HWND handle() const { return handle_; }
  // The system error code of a failed create, 0 when the system gave none.
  unsigned long creation_error() const { return creation_error_; }
  // Destroys the window now; a form calls it first thing in its destructor,
  // while it can still answer the messages of the destruction.
  void destroy();

  // Display scale: the window's DPI, taken when it is made and followed
  // through WM_DPICHANGED. Every size and position a form gives the window
  // and its controls is as at 96 DPI; the window and the layer scale it.
  int dpi() const { return dpi_; }
  int scale(int value) const { return MulDiv(value, dpi_, 96); }

  // The client area, as at 96 DPI; kept when the DPI changes.
  void set_client_size(int width, int height);
  // Places the outer top-left corner, as at 96 DPI from the screen's corner.
  void move_to(int x, int y) const;
  // Creates the font (face in GBK, default attributes otherwise; height as
  // at 96 DPI) and gives it to the window; controls created later take it
  // from the window. Made anew when the DPI changes. Freed with this object.
  void set_font(const char* face, int height);
  HFONT font() const { return font_; }

  // Deletes the Close item of the system menu, which also greys the caption's close button.
  void remove_close_item() const;
  // Clears the big icon; no small icon is ever set.
  void clear_big_icon() const;
  // Centres the outer rectangle on the primary display, halves rounded down.
  void centre_on_screen() const;
  // Keeps the present outer size for good: the tracking size is pinned to it
  // and the sizing border hit-tests as a plain border, so no sizing cursor
  // appears and nothing can be dragged. A change of DPI fixes the new size.
  void fix_size();

  // The controls the layer made in this window, at any depth, parents before
  // their children. Read from the window's own records: walking the window
  // tree (EnumChildWindows) asks the window server about every window, a
  // round trip each under Wine.
  std::vector<HWND> controls() const;

  // Shows the window and dispatches messages until the quit message; its exit code.
  int run_message_loop() const;

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT dispatch(UINT message, WPARAM wparam, LPARAM lparam);
  void apply_client_size() const;
  void make_font();  // from the face and height kept, at the present DPI
  void change_dpi(int dpi, const RECT& suggested);

  HWND handle_ = nullptr;
  message_handler* handler_ = nullptr;
  // The 96-DPI figures of every control placed in this window.
  std::unique_ptr<layout_table> layout_;
  std::unique_ptr<colour_table> colours_;
  HFONT font_ = nullptr;
  std::wstring font_face_;
  int font_height_ = 0;  // as at 96 DPI
  int dpi_ = 96;
  SIZE client_size_{};  // as at 96 DPI; 0 x 0 until set_client_size
  SIZE fixed_size_{};  // 0 x 0 until fix_size
  unsigned long creation_error_ = 0;
};

// Tells the user, in a message box of its own (there is no window to own it),
// that the program's window could not be created and the program cannot run.
// Returns the exit code to end with: the error code, else 1; never 0.
int report_window_failure(const wchar_t* title, unsigned long error);

}  // namespace sy
