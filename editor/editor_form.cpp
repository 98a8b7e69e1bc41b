#include "editor/editor_form.h"

#include "common/reload.h"
#include "common/win/file_io.h"
#include "common/win/gbk_text.h"
#include "common/win/disk/names.h"
#include "common/win/disk/side_copy.h"
#include "common/win/disk/update.h"
#include "common/win/kept_copy_notice.h"
#include "common/win/single_instance.h"
#include "common/win/win_window_system.h"
#include "editor/core/editor_text.h"
#include "editor/core/line_merge.h"
#include "editor/cp936_win.h"
#include "editor/editor_commands.h"
#include "editor/fatal_error_win.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace sy {
namespace {

constexpr int TEXT_AREA_ID = 100;
constexpr int STATUS_BAR_ID = 101;
constexpr UINT_PTR LARGEST_TEXT = 0x7FFFFFFF;  // the control's own limit would cut a large table short
constexpr char WINDOW_CLASS[] = "sy_editor_window";
constexpr char TITLE[] = "朔云中文";
// Where the window would stand restored (as at 96 DPI); it opens maximised.
constexpr POINT RESTORED_CORNER{200, 108};
constexpr SIZE RESTORED_CLIENT{688, 434};
constexpr wchar_t INFORMATION[] = L"信息";

HFONT create_font(int height, BYTE quality = DEFAULT_QUALITY) {
  return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, quality, DEFAULT_PITCH | FF_DONTCARE, L"宋体");
}

// The quality that the system's font smoothing gives a default-quality font
// anyway, named outright. Wine's edit control selects its font again for
// every line it measures, and a font of default quality has to look up the
// smoothing each time; with the quality named, a large table shows sooner
// (bench/RESULTS.md), and looks the same.
BYTE system_font_quality() {
  BOOL smoothing = FALSE;
  UINT type = 0;
  if (!SystemParametersInfoW(SPI_GETFONTSMOOTHING, 0, &smoothing, 0)) return DEFAULT_QUALITY;
  if (!smoothing) return NONANTIALIASED_QUALITY;
  if (!SystemParametersInfoW(SPI_GETFONTSMOOTHINGTYPE, 0, &type, 0)) return DEFAULT_QUALITY;
  return type == FE_FONTSMOOTHINGSTANDARD ? ANTIALIASED_QUALITY : DEFAULT_QUALITY;
}

}  // namespace

editor_form::~editor_form() {
  main_window.destroy();
  if (text_font) DeleteObject(text_font);
}

bool editor_form::build_editor_form(std::wstring argument, single_instance* instance) {
  file_argument = std::move(argument);
  if (!create_main_window()) return false;
  if (instance) instance->mark(main_window.handle());
  main_window.move_to(RESTORED_CORNER.x, RESTORED_CORNER.y);
  main_window.set_client_size(RESTORED_CLIENT.cx, RESTORED_CLIENT.cy);
  ShowWindow(main_window.handle(), SW_MAXIMIZE);
  main_window.set_font("宋体", 12);
  add_status_bar();
  main_window.remove_close_item();
  add_menu_bar();
  add_text_area();
  // Fixed at the maximised size it has now; the sizing border it keeps
  // (DIALOG_FRAME_STYLE) shows no sizing cursor from here on.
  main_window.fix_size();

  load_file();

  main_window.clear_big_icon();
  // Typing goes into the table from the start.
  SetFocus(text_area.handle());
  state = file_argument.empty() ? form_state::editing_without_file : form_state::editing;
  return true;
}

bool editor_form::create_main_window() {
  // No close command: the only ways out are the two menu commands.
  if (!main_window.create(*this, WINDOW_CLASS, TITLE, CS_NOCLOSE, DIALOG_FRAME_STYLE, DIALOG_FRAME_EX_STYLE,
                          first_place::at(RESTORED_CORNER, RESTORED_CLIENT))) {
    return false;
  }
  edits.attach(main_window.handle(), *this);
  return true;
}

void editor_form::add_status_bar() {
  status_bar = sy::status_bar::create(main_window.handle(), STATUS_BAR_ID);
  SendMessageW(status_bar.handle(), WM_SETFONT, WPARAM(main_window.font()), FALSE);
  status_bar.set_simple(true);
  status_bar.set_simple_text(L"朔云中文文件编辑器");
}

void editor_form::add_menu_bar() {
  menu_bar = sy::menu_bar::create();
  menu_bar.add_command(SAVE_AND_EXIT_COMMAND, L"存盘退出");
  menu_bar.add_command(DISCARD_AND_EXIT_COMMAND, L"放弃退出");
  menu_bar.attach_to(main_window.handle());
}

void editor_form::add_text_area() {
  const HWND window = main_window.handle();
  text_area = multiline_edit::create(
      window, TEXT_AREA_ID, WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL,
      WS_EX_CLIENTEDGE);  // NOHIDESEL: a word found from the Find dialog shows while the dialog has the focus
  set_text_font();
  on_size();
  finder.attach(window, text_area);
  replacer.attach(window, text_area, finder);
  lines.attach(window, text_area);
}

void editor_form::load_file() {
  text_area.set_text(u"");
  text_area.set_limit(LARGEST_TEXT);
  if (file_argument.empty()) return;
  edits.find_place(file_argument);
  bool recovered = false;
  const DWORD error = show_file_or_copy(recovered);
  // Out here every copy of a large text is freed again, so the box has room.
  if (error != 0) fail_to_load(error);
  if (!recovered) edits.start_unmodified();
  status_bar.set_simple_text(L"当前文件：" + file_argument);
  register_restart();
}

DWORD editor_form::show_file_or_copy(bool& recovered) {
  try {
    return show_file(recovered);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;  // a table under the size limit that does not fit beside its copies
  } catch (const std::length_error&) {
    return ERROR_NOT_ENOUGH_MEMORY;  // its UTF-16 text longer than a string can be here
  }
}

void editor_form::fail_to_load(DWORD error) {
  state = form_state::showing_load_error;
  text_area.set_text(u"");
  fail_with_file_error(main_window.handle(), error, "load_file");
}

file_read editor_form::read_after_repair() {
  // A copy of old content that a killed save left is named before the file
  // is read, so the user knows where it is before anything else happens.
  return repair_then_read(file_argument, read_sharing::others_read, kept_copy_box(main_window.handle()));
}

DWORD editor_form::show_file(bool& recovered) {
  recovered = false;
  file_read file = read_after_repair();
  DWORD error = 0;
  // Unsaved edits of a file that is gone are still the user's: they are
  // offered, and a save makes the file anew.
  if (file.error == ERROR_FILE_NOT_FOUND) recovered = offer_recovery(false, error);
  if (error != 0 || recovered) return error;
  if (file.error != 0) return file.error;
  return show_loaded(std::move(file.bytes), recovered);
}

DWORD editor_form::show_loaded(std::string bytes, bool& recovered) {
  // The base is made in the same pass as the text, and kept for the save.
  loaded_text shown = text_from_file_bytes(bytes, &loaded_base);
  std::string().swap(bytes);  // a large table: hold as few copies as possible
  DWORD error = 0;
  recovered = offer_recovery(true, error);  // recovered edits bring the base they were made on
  if (error != 0 || recovered) return error;
  tail = std::move(shown.tail);
  return show_decoded(std::move(shown.text));
}

DWORD editor_form::show_decoded(std::string text) {
  // Decoded straight into memory that the text area then takes as its
  // own: a large table is held once while it is shown, not twice.
  const HLOCAL buffer = LocalAlloc(LMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
  auto* units = buffer ? static_cast<char16_t*>(LocalLock(buffer)) : nullptr;
  if (!units) {
    if (buffer) LocalFree(buffer);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  const size_t length = cp936_codec().decode_into(text, units);
  units[length] = u'\0';  // the codec never gives U+0000: the text ends here
  LocalUnlock(buffer);
  std::string().swap(text);
  text_area.take_text(buffer);
  // A control that found no room for the text holds less of it, and a save
  // would cut the file short.
  if (size_t(SendMessageW(text_area.handle(), WM_GETTEXTLENGTH, 0, 0)) != length) return ERROR_NOT_ENOUGH_MEMORY;
  return 0;
}

void editor_form::save_and_exit() {
  if (state == form_state::editing_without_file) {
    MessageBoxW(main_window.handle(), L"编辑器启动时没有指定文件，无法存盘。", INFORMATION, MB_OK | MB_ICONINFORMATION);
    return;
  }
  // A large table is held several times over while it is encoded, merged and
  // written; where that does not fit, the save fails and the text stays.
  try {
    std::string text;
    if (!encoded_text(text) || !try_to_save(text)) return;
  } catch (const std::bad_alloc&) {
    report_save_failure(L"内存不足，无法存盘：", ERROR_NOT_ENOUGH_MEMORY);
    return;
  } catch (const std::length_error&) {
    report_save_failure(L"内存不足，无法存盘：", ERROR_NOT_ENOUGH_MEMORY);
    return;
  }
  leave();
}

void editor_form::leave() {
  edits.finish();
  state = form_state::leaving;
  PostMessageW(main_window.handle(), WM_CLOSE, 0, 0);
}

bool editor_form::encoded_text(std::string& text) {
  {
    char16_t next = 0;  // the character after a refused stand-in
    gbk_codec::encode_result encoded = text_area.with_text([&next](std::u16string_view text) {
      gbk_codec::encode_result result = cp936_codec().encode(text);
      if (!result.ok() && result.bad_index + 1 < text.size()) next = text[result.bad_index + 1];
      return result;
    });
    if (encoded.reason == gbk_codec::refusal::pairs_with_next) {
      refuse_pairing_stand_in(encoded.bad_index, encoded.bad_line, encoded.bad_char, next, encoded.paired_char);
      return false;
    }
    if (!encoded.ok()) {
      refuse_unencodable(encoded.bad_index, encoded.bad_line, encoded.bad_code_point);
      return false;
    }
    text = std::move(encoded.bytes);
  }
  return true;
}

bool editor_form::try_to_save(const std::string& text) {
  // The input method writes its tables while we edit them. What the file
  // holds now is read, merged with the user's text if another program
  // changed it, and written only if the file still holds what was read; a
  // write of another program in between makes us look again.
  save_attempt attempt;
  attempt.recreate_asked = edits.recovered_file_gone();  // recovered edits of a file that was gone already: saving makes it, unasked
  const update_result saved = update_file(
      file_argument, read_sharing::others_read,
      [&](const file_read& now) { return content_to_save(now, text, attempt); }, kept_copy_box(main_window.handle()));
  if (!saved.written) {
    if (!attempt.told) report_update_failure(saved);
    return false;
  }
  notify_reload(file_argument);
  if (attempt.merged) tell_merged(*attempt.merged, attempt.copy);
  return true;
}

new_content editor_form::content_to_save(const file_read& now, const std::string& text, save_attempt& attempt) {
  attempt.merged.reset();
  attempt.copy.clear();
  if (now.missing()) {
    // Deleted or moved away meanwhile: saving makes it anew, but only while
    // no other program has made it again (then it is merged as any change).
    if (!attempt.recreate_asked && !recreate_confirmed()) return declined(attempt);
    attempt.recreate_asked = true;
    return {false, with_tail(text, attempt.joined), {}};
  }
  if (same_as_base(loaded_base, now.bytes)) return {false, with_tail(text, attempt.joined), {}};
  attempt.merged = merge_lines(loaded_base, now.bytes, text, tail);
  if (attempt.merged->conflicts > 0) {
    if (!conflict_accepted(*attempt.merged)) return declined(attempt);
    // The file's content as read stays beside it, before it is saved over.
    if (const DWORD error = keep_side_copy(file_argument, now.bytes, CONFLICT_COPY_MARK, attempt.copy)) {
      report_save_failure(L"无法另存文件现在的内容，所以没有存盘：", error);
      return declined(attempt);
    }
  }
  return {false, attempt.merged->bytes, attempt.copy};
}

new_content editor_form::declined(save_attempt& attempt) {
  attempt.told = true;  // the user declined, or was told why not
  new_content content;
  content.cancel = true;
  return content;
}

std::string_view editor_form::with_tail(const std::string& text, std::string& joined) const {
  if (tail.empty()) return text;
  joined = text + tail;
  return joined;
}

void editor_form::report_update_failure(const update_result& saved) {
  if (saved.kept_changing) {
    tell_file_keeps_changing();
  } else if (saved.failed == update_result::step::read) {
    report_read_failure(saved.error);
  } else if (saved.failed == update_result::step::write) {
    report_save_failure(L"无法写入文件：", saved.error, saved.journal_path);
  }
}

void editor_form::report_read_failure(DWORD error) {
  if (error == ERROR_PATH_NOT_FOUND) {
    report_save_failure(L"文件所在的目录已经不存在，无法存盘：", error);
  } else {
    report_save_failure(L"存盘前无法读取文件，不能确认它在打开后没有被另一个程序改过：", error);
  }
}

void editor_form::tell_merged(const line_merge_result& merged, const std::wstring& copy) {
  std::wstring message = L"另一个程序在你编辑时改动了这个文件：加入 " + std::to_wstring(merged.lines_added) +
                         L" 行，删除 " + std::to_wstring(merged.lines_removed) + L" 行。";
  if (copy.empty()) {
    message += L"这些改动和你的修改都已存盘。";
  } else {
    message += L"\r\n两边都改了的地方以你的修改为准，其他改动都已存盘。\r\n文件存盘前的内容另存在：\r\n" + copy;
  }
  MessageBoxW(main_window.handle(), message.c_str(), INFORMATION, MB_OK | MB_ICONINFORMATION);
}

void editor_form::tell_file_keeps_changing() {
  MessageBoxW(main_window.handle(),
              L"另一个程序一直在改动这个文件，这次没能存盘。\r\n编辑的内容都还在，稍后可以再选“存盘退出”。", INFORMATION,
              MB_OK | MB_ICONWARNING);
}

void editor_form::notify_reload(const std::wstring& name) {
  win_window_system windows;
  // The name is searched as the GBK bytes it was given as on a Chinese
  // system, so a GBK trail byte still counts as the letter it is.
  if (notify_file_reload(windows, gbk_from_wide(name)) == reload_outcome::not_answered) {
    // The file is saved; only the running input method goes on with the old one.
    MessageBoxW(main_window.handle(), L"文件已经保存，但输入法没有响应。输入法将在下次启动时读取这个文件。", INFORMATION,
                MB_OK | MB_ICONWARNING);
  }
}

bool editor_form::recreate_confirmed() {
  return MessageBoxW(main_window.handle(), L"另一个程序在文件打开后删除或移走了它。\r\n存盘将重新建立这个文件，确认存盘吗？",
                     INFORMATION, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

namespace {

// A line of the file for a message: decoded, and cut short when long.
std::wstring line_for_message(const std::string& line) {
  constexpr size_t SHOWN = 60;
  if (line.empty()) return L"（没有这一行）";
  std::u16string text = cp936_codec().decode(line);
  if (text.size() > SHOWN) text = text.substr(0, SHOWN) + u"……";
  return std::wstring(text.begin(), text.end());
}

}  // namespace

bool editor_form::conflict_accepted(const line_merge_result& merged) {
  const std::wstring question =
      L"另一个程序在你编辑时也改动了第 " + std::to_wstring(merged.conflict_line) +
      L" 行，和你的修改不同。\r\n\r\n你的：" + line_for_message(merged.conflict_user_line) +
      L"\r\n另一个程序的：" + line_for_message(merged.conflict_disk_line) +
      L"\r\n\r\n选“是”：两边都改了的地方以你的修改为准存盘，其他改动都保留，文件现在的内容另存一份在它旁边。"
      L"\r\n选“否”：不存盘，回去继续编辑。";
  if (MessageBoxW(main_window.handle(), question.c_str(), INFORMATION, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) ==
      IDYES) {
    return true;
  }
  go_to_line(text_area, int(merged.conflict_line));  // show the user where it is
  return false;
}

void editor_form::discard_and_exit() {
  if (MessageBoxW(main_window.handle(), L"文件尚未保存，确认放弃退出吗？    \r", INFORMATION, MB_YESNO | MB_ICONINFORMATION) ==
      IDYES) {
    leave();
  }
}

void editor_form::report_save_failure(const wchar_t* what, DWORD error, const std::wstring& journal_path) {
  const std::wstring message = std::wstring(what) + L"\r\n" + file_argument + L"\r\n\r\n" + system_error_text(error) +
                               (journal_path.empty()
                                    ? std::wstring(L"\r\n\r\n文件保持原样，编辑的内容都还在。")
                                    : L"\r\n\r\n文件原来的内容没能放回，完整地保存在：\r\n" + journal_path +
                                          L"\r\n下次打开文件时程序会检查文件，需要时放回原来的内容。编辑的内容都还在。") +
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

void editor_form::refuse_pairing_stand_in(size_t index, size_t line, char16_t stand_in, char16_t next, char16_t paired) {
  // A stand-in cannot be shown in a box; its byte can.
  auto describe = [](char16_t ch) {
    if (ch >= RAW_BYTE_BASE && ch <= RAW_BYTE_BASE + 0xFF) {
      wchar_t byte[16];
      std::swprintf(byte, sizeof byte / sizeof *byte, L"字节 %02X", static_cast<unsigned>(ch - RAW_BYTE_BASE));
      return std::wstring(byte);
    }
    return L"“" + std::wstring(1, wchar_t(ch)) + L"”";
  };
  const std::wstring message = L"第 " + std::to_wstring(line) + L" 行的单独" + describe(stand_in) + L" 后面紧跟着" +
                               describe(next) + L"，以 GBK 存盘后两者会连成一个字“" + std::wstring(1, wchar_t(paired)) +
                               L"”。\r\n请在两者之间加一个空格，或删去其中之一，再存盘。";
  // Mark both: the change belongs between them.
  SendMessageW(text_area.handle(), EM_SETSEL, index, index + 2);
  SendMessageW(text_area.handle(), EM_SCROLLCARET, 0, 0);
  MessageBoxW(main_window.handle(), message.c_str(), INFORMATION, MB_OK | MB_ICONWARNING);
}

void editor_form::on_command(unsigned id) {
  // Under the load error box the window is still empty: a save there would
  // replace the file with nothing.
  if (!takes_commands()) return;
  switch (id) {
    case SAVE_AND_EXIT_COMMAND: save_and_exit(); break;
    case DISCARD_AND_EXIT_COMMAND: discard_and_exit(); break;
  }
}

bool editor_form::handle_message(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
  result = 0;
  if (replacer.handle_message(message, wparam, lparam) || finder.handle_message(message, wparam, lparam) ||
      lines.handle_message(message, wparam, lparam)) {
    return true;
  }
  switch (message) {
    case WM_COMMAND: return on_command_message(wparam, lparam);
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
    case WM_TIMER: edits.on_pause(); return true;
    case RECOVERY_WRITTEN: edits.on_copy_written(DWORD(wparam)); return true;
    case WM_QUERYENDSESSION:
      edits.on_query_end_session();
      result = TRUE;
      return true;
    case WM_ENDSESSION: on_end_session(wparam != 0, lparam); return true;
    case WM_DESTROY: on_destroy(); return true;
  }
  return false;
}

bool editor_form::on_command_message(WPARAM wparam, LPARAM lparam) {
  if (lparam != 0) {  // a control's notification, not a menu command
    if (HWND(lparam) == text_area.handle() && HIWORD(wparam) == EN_CHANGE) on_text_changed();
    return false;
  }
  on_command(LOWORD(wparam));
  return true;
}

void editor_form::on_destroy() {
  state = form_state::leaving;
  // Closed from outside: what was typed is kept as after a kill, only
  // without losing the last seconds.
  edits.write_before_leaving(INFINITE);
  PostQuitMessage(0);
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
