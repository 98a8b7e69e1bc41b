#include "ui/window.h"

#include "common/win/file_io.h"
#include "common/win/gbk_text.h"
#include "ui/controls.h"
#include "ui/layer_internal.h"

#include <string>

namespace sy {

namespace {

constexpr int OBJECT_SLOT = 0;  // window extra bytes: GWLP_USERDATA stays the window's tag

// Halving that rounds down for negative numbers too, so that a window larger
// than the screen still lands where the arithmetic says.
int floor_half(int n) { return n >= 0 ? n / 2 : -((1 - n) / 2); }

// The screen's DPI: the system's scale, which the primary display has.
int screen_dpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// The DPI of the monitor the window is on, where Windows tells it per
// window (10 and later); else the screen's, the only one there is.
int current_dpi(HWND window) {
  using dpi_for_window = UINT(WINAPI*)(HWND);
  static const auto for_window =
      reinterpret_cast<dpi_for_window>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (for_window) {
    if (const UINT dpi = for_window(window)) return int(dpi);
  }
  return screen_dpi();
}

// The outer rectangle around a client area at a DPI, as well as the system
// can say it beforehand (the frame's own metrics follow the DPI from Windows
// 10 on); apply_client_size corrects what the frame turns out to be.
RECT outer_for_client(int width, int height, DWORD style, DWORD ex_style, bool menu, int dpi) {
  using adjust_for_dpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjust = reinterpret_cast<adjust_for_dpi>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  RECT r{0, 0, width, height};
  if (!adjust || !adjust(&r, style, menu, ex_style, UINT(dpi))) AdjustWindowRectEx(&r, style, menu, ex_style);
  return r;
}

RECT outer_for_client(HWND window, int width, int height, int dpi) {
  return outer_for_client(width, height, DWORD(GetWindowLongPtrW(window, GWL_STYLE)),
                          DWORD(GetWindowLongPtrW(window, GWL_EXSTYLE)), GetMenu(window) != nullptr, dpi);
}

// Where a window of this outer size stands centred on the primary display.
POINT centred_corner(int width, int height) {
  return {floor_half(GetSystemMetrics(SM_CXSCREEN) - width), floor_half(GetSystemMetrics(SM_CYSCREEN) - height)};
}

}  // namespace

top_window::top_window()
    : layout_(std::make_unique<layout_table>()), colours_(std::make_unique<colour_table>()) {}

top_window::~top_window() {
  destroy();
  if (font_) DeleteObject(font_);
}

bool top_window::create(message_handler& handler, const char* class_name, const char* caption, UINT class_style,
                        DWORD style, DWORD ex_style, const first_place& place, HWND owner) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const std::wstring wide_class = wide_from_gbk(class_name);
  WNDCLASSW window_class{};
  window_class.style = class_style;
  window_class.lpfnWndProc = procedure;
  window_class.cbWndExtra = sizeof(LONG_PTR);
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = wide_class.c_str();
  if (!RegisterClassW(&window_class)) {
    // The class of an earlier window of ours serves again; a class of that
    // name with another procedure would hand this window's messages to
    // someone else, and the window would never reach its form.
    creation_error_ = GetLastError();
    WNDCLASSW existing{};
    if (creation_error_ != ERROR_CLASS_ALREADY_EXISTS || !GetClassInfoW(instance, wide_class.c_str(), &existing) ||
        existing.lpfnWndProc != procedure) {
      return false;
    }
  }

  handler_ = &handler;
  style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  ex_style |= WS_EX_CONTROLPARENT;
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT, width = CW_USEDEFAULT, height = CW_USEDEFAULT;
  if (place.client.cx > 0 && place.client.cy > 0) {
    // At the primary display's scale, which a window placed on it takes.
    // Should the window come out at another, set_client_size, move_to and
    // centre_on_screen place it again.
    const int dpi = screen_dpi();
    const int client_width = MulDiv(place.client.cx, dpi, 96), client_height = MulDiv(place.client.cy, dpi, 96);
    const RECT outer = outer_for_client(client_width, client_height, style, ex_style, false, dpi);
    width = outer.right - outer.left;
    height = outer.bottom - outer.top;
    const POINT corner = place.centred ? centred_corner(width, height)
                                       : POINT{MulDiv(place.corner.x, dpi, 96), MulDiv(place.corner.y, dpi, 96)};
    x = corner.x;
    y = corner.y;
  }
  SetLastError(0);
  const HWND window = CreateWindowExW(ex_style, wide_class.c_str(), wide_from_gbk(caption).c_str(), style, x, y, width,
                                      height, owner, nullptr, instance, this);
  creation_error_ = window ? 0 : GetLastError();
  if (window) dpi_ = current_dpi(window);
  layout_->set_dpi(dpi_);
  return window != nullptr;
}

int report_window_failure(const wchar_t* title, unsigned long error) {
  std::wstring text = L"无法创建程序的窗口，程序不能运行。";
  if (error != 0) text += L"\n" + system_error_text(error);
  MessageBoxW(nullptr, text.c_str(), title, MB_OK | MB_ICONERROR);
  return error != 0 ? int(error) : 1;
}

void top_window::destroy() {
  if (handle_ && IsWindow(handle_)) DestroyWindow(handle_);
  handle_ = nullptr;
}

void top_window::set_client_size(int width, int height) {
  client_size_ = {width, height};
  apply_client_size();
}

void top_window::apply_client_size() const {
  const int width = scale(client_size_.cx), height = scale(client_size_.cy);
  RECT client{}, outer{};
  GetClientRect(handle_, &client);
  if (client.right == width && client.bottom == height) return;  // made at this size
  const RECT r = outer_for_client(handle_, width, height, dpi_);
  SetWindowPos(handle_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The frame as it came out, where it differs from what was foretold.
  GetClientRect(handle_, &client);
  GetWindowRect(handle_, &outer);
  if (client.right == width && client.bottom == height) return;
  SetWindowPos(handle_, nullptr, 0, 0, outer.right - outer.left + width - client.right,
               outer.bottom - outer.top + height - client.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void top_window::move_to(int x, int y) const {
  RECT r{};
  GetWindowRect(handle_, &r);
  if (r.left == scale(x) && r.top == scale(y)) return;  // made there
  SetWindowPos(handle_, nullptr, scale(x), scale(y), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void top_window::set_font(const char* face, int height) {
  if (font_) DeleteObject(font_);
  font_face_ = wide_from_gbk(face);
  font_height_ = height;
  make_font();
}

void top_window::make_font() {
  LOGFONTW font{};
  font.lfHeight = scale(font_height_);
  font.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(font.lfFaceName, font_face_.c_str(), LF_FACESIZE);
  font_ = CreateFontIndirectW(&font);
  layout_->set_font(font_);
  SendMessageW(handle_, WM_SETFONT, WPARAM(font_), FALSE);
}

void top_window::change_dpi(int dpi, const RECT& suggested) {
  if (dpi <= 0 || dpi == dpi_) return;
  dpi_ = dpi;
  layout_->set_dpi(dpi);
  const HFONT old_font = font_;
  if (old_font) make_font();  // the old one goes once no control uses it
  const bool was_fixed = fixed_size_.cx != 0;
  fixed_size_ = {};
  SetWindowPos(handle_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // A window of a given client size keeps that size, scaled, exactly.
  if (client_size_.cx != 0 && !IsZoomed(handle_)) apply_client_size();
  layout_->lay_out_again(handle_, old_font, font_);
  if (was_fixed) fix_size();
  if (old_font) DeleteObject(old_font);
}

void top_window::remove_close_item() const { DeleteMenu(GetSystemMenu(handle_, FALSE), SC_CLOSE, MF_BYCOMMAND); }

std::vector<HWND> top_window::controls() const { return layout_->controls(); }

void top_window::clear_big_icon() const {
  // Only an icon that is there is cleared: setting none over none still has
  // the window system work out the frame's icon anew, which under Wine the
  // settings dialog's start-up felt (bench/RESULTS.md).
  if (SendMessageW(handle_, WM_GETICON, ICON_BIG, 0)) SendMessageW(handle_, WM_SETICON, ICON_BIG, 0);
}

void top_window::centre_on_screen() const {
  RECT r{};
  GetWindowRect(handle_, &r);
  const POINT corner = centred_corner(r.right - r.left, r.bottom - r.top);
  if (corner.x == r.left && corner.y == r.top) return;  // made there
  SetWindowPos(handle_, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void top_window::fix_size() {
  RECT r{};
  GetWindowRect(handle_, &r);
  fixed_size_ = {r.right - r.left, r.bottom - r.top};
}

int top_window::run_message_loop() const {
  ShowWindow(handle_, SW_SHOW);
  for (;;) {
    MSG message{};
    // Wide: a modeless dialog's keys (IsDialogMessageW) must see typed
    // characters as UTF-16, not as the code page's bytes.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return int(message.wParam);
      if (handler_ && handler_->translate_message(message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    WaitMessage();
  }
}

LRESULT CALLBACK top_window::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<top_window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->handle_ = window;
    SetWindowLongPtrW(window, OBJECT_SLOT, LONG_PTR(self));
  }
  auto* self = reinterpret_cast<top_window*>(GetWindowLongPtrW(window, OBJECT_SLOT));
  if (!self) return DefWindowProcW(window, message, wparam, lparam);
  const LRESULT result = self->dispatch(message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, OBJECT_SLOT, 0);
    self->handle_ = nullptr;
  }
  return result;
}

LRESULT top_window::dispatch(UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  switch (message) {
    case WM_GETFONT:
      return LRESULT(font_);
    case LAYER_GET_DPI:
      return dpi_;
    case LAYER_GET_LAYOUT:
      return LRESULT(layout_.get());
    case LAYER_GET_COLOURS:
      return LRESULT(colours_.get());
    case WM_DPICHANGED:
      // Moved to a monitor of another scale: the suggested rectangle keeps
      // the window where the user put it; fonts and controls follow. The
      // form then sees the message too, for what it placed itself.
      change_dpi(HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      handler_->handle_message(message, wparam, lparam, result);
      return 0;
    case WM_GETMINMAXINFO:
      if (fixed_size_.cx != 0) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize = info->ptMaxTrackSize = {fixed_size_.cx, fixed_size_.cy};
        return 0;
      }
      break;
    case WM_SYSCOMMAND:
      // A window without a close command ignores one from any source (the
      // key Alt+F4 is already refused by the class style itself).
      if ((wparam & 0xFFF0) == SC_CLOSE && (GetClassLongPtrW(handle_, GCL_STYLE) & CS_NOCLOSE)) return 0;
      break;
    case WM_NCHITTEST:
      if (fixed_size_.cx != 0) {
        const LRESULT hit = DefWindowProcW(handle_, message, wparam, lparam);
        return hit >= HTLEFT && hit <= HTBOTTOMRIGHT ? HTBORDER : hit;
      }
      break;
  }
  if (handle_control_message(message, wparam, lparam, result)) return result;
  if (handler_->handle_message(message, wparam, lparam, result)) return result;
  return DefWindowProcW(handle_, message, wparam, lparam);
}

}  // namespace sy
