#include "editor/editor_form.h"

#include "common/reload.h"
#include "common/win/gbk_text.h"
#include "common/win/safe_save.h"
#include "common/win/win_window_system.h"
#include "editor/core/editor_text.h"
#include "editor/core/line_merge.h"
#include "editor/cp936_win.h"
#include "editor/editor_commands.h"
#include "editor/fatal_error_win.h"

#include <cstdio>
#include <cwchar>
#include <string>
#include <utility>

namespace sy {
namespace {

constexpr int TEXT_AREA_ID = 100;
constexpr int STATUS_BAR_ID = 101;
constexpr UINT_PTR LARGEST_TEXT = 0x7FFFFFFF;  // the control's own limit would cut a large table short
constexpr char WINDOW_CLASS[] = "sy_editor_window";
constexpr char TITLE[] = "朔云中文";
constexpr wchar_t INFORMATION[] = L"信息";

HFONT create_font(int height, BYTE quality = DEFAULT_QUALITY) {
  return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, quality, DEFAULT_PITCH | FF_DONTCARE, L"宋体");
}

// The quality that the system's font smoothing gives a default-quality font
// anyway, named outright. Wine's edit control selects its font again for
// every line it measures, and a font of default quality has to look up the
// smoothing each time; with the quality named, a large table shows in about
// three quarters of the time, and looks the same.
BYTE system_font_quality() {
  BOOL smoothing = FALSE;
  UINT type = 0;
  if (!SystemParametersInfoW(SPI_GETFONTSMOOTHING, 0, &smoothing, 0)) return DEFAULT_QUALITY;
  if (!smoothing) return NONANTIALIASED_QUALITY;
  if (!SystemParametersInfoW(SPI_GETFONTSMOOTHINGTYPE, 0, &type, 0)) return DEFAULT_QUALITY;
  return type == FE_FONTSMOOTHINGSTANDARD ? ANTIALIASED_QUALITY : DEFAULT_QUALITY;
}

// What the system says about `error`, in the system's language, without the
// line end it comes with; empty when it has nothing to say.
std::wstring system_text(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer ? buffer : L"", buffer ? length : 0);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  return text;
}

}  // namespace

editor_form::~editor_form() {
  main_window.destroy();
  if (text_font) DeleteObject(text_font);
}

bool editor_form::build_editor_form(std::wstring argument) {
  file_argument = std::move(argument);
  // No close command: the only ways out are the two menu commands.
  if (!main_window.create(*this, WINDOW_CLASS, TITLE, CS_NOCLOSE)) return false;
  HWND window = main_window.handle();
  main_window.move_to(200, 108);
  main_window.set_client_size(688, 434);

  main_window.change_ex_style(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE, 0);
  main_window.change_style(0, WS_MINIMIZEBOX | WS_MAXIMIZEBOX);

  ShowWindow(window, SW_MAXIMIZE);

  main_window.set_font("宋体", 12);

  status_bar = sy::status_bar::create(window, STATUS_BAR_ID);
  SendMessageW(status_bar.handle(), WM_SETFONT, WPARAM(main_window.font()), FALSE);
  status_bar.set_simple(true);
  status_bar.set_simple_text(L"朔云中文文件编辑器");

  main_window.remove_close_item();

  menu_bar = sy::menu_bar::create();
  menu_bar.add_command(SAVE_AND_EXIT_COMMAND, L"存盘退出");
  menu_bar.add_command(DISCARD_AND_EXIT_COMMAND, L"放弃退出");
  menu_bar.attach_to(window);

  text_area = multiline_edit::create(
      window, TEXT_AREA_ID, WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL,
      WS_EX_CLIENTEDGE);  // NOHIDESEL: a word found from the Find dialog shows while the dialog has the focus
  set_text_font();
  on_size();
  finder.attach(window, text_area);

  // Fixed at the maximised size it has now.
  main_window.change_style(WS_THICKFRAME, 0);
  main_window.fix_size();

  load_file();

  main_window.clear_big_icon();

  // Typing goes into the table from the start.
  SetFocus(text_area.handle());
  taking_commands = true;
  return true;
}

void editor_form::load_file() {
  text_area.set_text(u"");
  text_area.set_limit(LARGEST_TEXT);
  if (file_argument.empty()) return;

  std::u16string text;
  {
    file_contents file = read_whole_file(file_argument);
    if (file.error != 0) fail_with_file_error(main_window.handle(), file.error, "load_file");
    loaded_base = make_merge_base(file.bytes);
    loaded_text shown = text_from_file_bytes(file.bytes);
    std::string().swap(file.bytes);  // a large table: hold as few copies as possible
    tail = std::move(shown.tail);
    text = cp936_codec().decode(shown.text);
  }
  text_area.set_text(text);
  file_loaded = true;
  status_bar.set_simple_text(L"当前文件：" + file_argument);
}

void editor_form::save_and_exit() {
  if (!file_loaded) {
    MessageBoxW(main_window.handle(), L"编辑器启动时没有指定文件，无法存盘。", INFORMATION, MB_OK | MB_ICONINFORMATION);
    return;
  }
  std::string bytes;
  {
    gbk_codec::encode_result encoded =
        text_area.with_text([](std::u16string_view text) { return cp936_codec().encode(text); });
    if (!encoded.ok()) {
      refuse_unencodable(encoded.bad_index, encoded.bad_line, encoded.bad_code_point);
      return;
    }
    bytes = file_bytes_from_text(std::move(encoded.bytes), tail);
  }
  if (!unchanged_on_disk_or_replace_confirmed()) return;
  if (!write_file(file_argument, bytes)) return;
  PostMessageW(main_window.handle(), WM_CLOSE, 0, 0);
}

bool editor_form::write_file(const std::wstring& name, std::string_view bytes) {
  // A complete copy of the old content stays until the new one is complete
  // on disk, so a failure here loses nothing.
  save_failure failure;
  const DWORD error = save_file_safely(name, bytes, &failure);
  if (error != 0) {
    report_save_failure(L"无法写入文件：", error, failure.backup_path);
    return false;
  }
  win_window_system windows;
  // The name is searched as the GBK bytes it was given as on a Chinese
  // system, so a GBK trail byte still counts as the letter it is.
  if (notify_file_reload(windows, gbk_from_wide(name)) == reload_outcome::not_answered) {
    // The file is saved; only the running input method goes on with the old one.
    MessageBoxW(main_window.handle(), L"文件已经保存，但输入法没有响应。输入法将在下次启动时读取这个文件。", INFORMATION,
                MB_OK | MB_ICONWARNING);
  }
  return true;
}

void editor_form::discard_and_exit() {
  if (MessageBoxW(main_window.handle(), L"文件尚未保存，确认放弃退出吗？    \r", INFORMATION, MB_YESNO | MB_ICONINFORMATION) ==
      IDYES) {
    PostMessageW(main_window.handle(), WM_CLOSE, 0, 0);
  }
}

bool editor_form::unchanged_on_disk_or_replace_confirmed() {
  const file_contents now = read_whole_file(file_argument);
  const DWORD error = now.error;
  if (error == 0 && same_as_base(loaded_base, now.bytes)) return true;
  // A file that was deleted or moved away meanwhile is a change like any
  // other, and saving makes it anew. A file we cannot read now, or whose
  // directory is gone, could not be written either.
  const wchar_t* question = L"另一个程序在文件打开后修改了它。\r\n存盘将替换那些修改，确认存盘吗？";
  if (error == ERROR_FILE_NOT_FOUND) {
    question = L"另一个程序在文件打开后删除或移走了它。\r\n存盘将重新建立这个文件，确认存盘吗？";
  } else if (error == ERROR_PATH_NOT_FOUND) {
    report_save_failure(L"文件所在的目录已经不存在，无法存盘：", error);
    return false;
  } else if (error != 0) {
    report_save_failure(L"存盘前无法读取文件，不能确认它在打开后没有被另一个程序改过：", error);
    return false;
  }
  return MessageBoxW(main_window.handle(), question, INFORMATION, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

void editor_form::report_save_failure(const wchar_t* what, DWORD error, const std::wstring& backup_path) {
  wchar_t number[40];
  std::swprintf(number, sizeof number / sizeof *number, L"（错误号 %lu）", static_cast<unsigned long>(error));
  const std::wstring reason = system_text(error);
  const std::wstring message = std::wstring(what) + L"\r\n" + file_argument + L"\r\n\r\n" +
                               (reason.empty() ? L"系统没有说明原因。" : reason) + number +
                               (backup_path.empty()
                                    ? std::wstring(L"\r\n\r\n文件保持原样，编辑的内容都还在。")
                                    : L"\r\n\r\n文件原来的内容没能放回，完整地保存在：\r\n" + backup_path +
                                          L"\r\n编辑的内容都还在。") +
                               L"\r\n排除原因后可以再选“存盘退出”。";
  MessageBoxW(main_window.handle(), message.c_str(), L"存盘失败", MB_OK | MB_ICONERROR);
}

void editor_form::refuse_unencodable(size_t index, size_t line, char32_t code_point) {
  const size_t units = code_point >= 0x10000 ? 2 : 1;
  std::wstring character;
  if (units == 2) {
    character += wchar_t(0xD800 + ((code_point - 0x10000) >> 10));
    character += wchar_t(0xDC00 + ((code_point - 0x10000) & 0x3FF));
  } else {
    character += wchar_t(code_point);
  }
  wchar_t code[16];
  std::swprintf(code, sizeof code / sizeof *code, L"U+%04X", static_cast<unsigned>(code_point));
  const std::wstring message = L"第 " + std::to_wstring(line) + L" 行的字符“" + character + L"”（" + code +
                               L"）不能以 GBK 存盘。\r\n请改掉这个字符后再存盘。";
  // Show the user where it is.
  SendMessageW(text_area.handle(), EM_SETSEL, index, index + units);
  SendMessageW(text_area.handle(), EM_SCROLLCARET, 0, 0);
  MessageBoxW(main_window.handle(), message.c_str(), INFORMATION, MB_OK | MB_ICONWARNING);
}

void editor_form::on_command(unsigned id) {
  // Under the load error box the window is still empty: a save there would
  // replace the file with nothing.
  if (!taking_commands) return;
  switch (id) {
    case SAVE_AND_EXIT_COMMAND: save_and_exit(); break;
    case DISCARD_AND_EXIT_COMMAND: discard_and_exit(); break;
  }
}

bool editor_form::handle_message(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
  result = 0;
  if (finder.handle_message(message, wparam, lparam)) return true;
  switch (message) {
    case WM_COMMAND:
      if (lparam != 0) return false;  // a control's notification, not a menu command
      on_command(LOWORD(wparam));
      return true;
    case WM_SIZE: on_size(); return true;
    case WM_DPICHANGED:
      // The window and its own font have followed already; the text's font is ours.
      set_text_font();
      on_size();
      return true;
    case WM_SETFOCUS:
      // Activation (also when a message box closes) gives the focus to the
      // window; the caret and any selection belong in the text.
      if (text_area.handle()) SetFocus(text_area.handle());
      return true;
    case WM_DESTROY: PostQuitMessage(0); return true;
  }
  return false;
}

void editor_form::set_text_font() {
  const HFONT old = text_font;
  text_font = create_font(main_window.scale(14), system_font_quality());
  text_area.set_font(text_font);
  if (old) DeleteObject(old);
}

void editor_form::on_size() {
  RECT client{};
  GetClientRect(main_window.handle(), &client);
  status_bar.follow_parent();
  text_area.move(0, 0, client.right, client.bottom - status_bar.height());
}

}  // namespace sy
