// The editor's unsaved edits: the modified state, the recovery copies that
// keep them through a logoff, a restart for updates, a kill or a crash, and
// the question that offers them again at the next open of the file.
#include "editor/editor_form.h"

#include "common/win/file_io.h"
#include "editor/core/line_merge.h"
#include "editor/core/recovery_copy.h"

#include <new>
#include <stdexcept>

namespace sy {
namespace {

constexpr UINT_PTR RECOVERY_TIMER = 1;
// A pause in typing this long writes a copy: a killed editor loses at most
// these seconds, and a typist's short pauses write nothing. A copy that
// could not be written is tried again after as long.
constexpr UINT RECOVERY_DELAY_MS = 2000;
// Windows waits some five seconds for an answer to WM_QUERYENDSESSION before
// it shows the user who holds up the logoff; WM_ENDSESSION waits for the rest.
constexpr DWORD QUERY_END_SESSION_WAIT_MS = 4000;

}  // namespace

bool editor_form::offer_recovery(bool file_exists, DWORD& error) {
  error = 0;
  DWORD read_error = 0;
  std::optional<found_recovery> found = find_recovery(recovery, read_error);
  if (read_error != 0) {
    tell_copy_unreadable(read_error);
    return false;
  }
  if (!found) return false;
  std::optional<merge_base> base = merge_base_from_bytes(found->merge_base_bytes);
  if (!base) {  // no save could merge these edits: not a copy to offer
    remove_recovery(recovery);
    return false;
  }
  // The file as it is now against the file these edits were made on.
  const wchar_t* since = L"";
  if (!file_exists) {
    since = L"，此后文件被删除或移走了";
  } else if (base->file_size != loaded_base.file_size || base->file_hash != loaded_base.file_hash) {
    since = L"，此后文件又被改过（存盘时会和它现在的内容合并）";
  }
  const std::wstring question = L"上次编辑（" + recovery_time_text(found->time) + L"）有未存盘的修改" + since +
                                L"。要恢复这些修改吗？";
  if (MessageBoxW(main_window.handle(), question.c_str(), L"信息", MB_YESNO | MB_ICONQUESTION) != IDYES) {
    remove_recovery(recovery);
    return false;
  }
  text_area.set_text(found->text);
  // A control that found no room holds less of the text, and a save would
  // write the rest away; the copy stays for a later try.
  if (size_t(SendMessageW(text_area.handle(), WM_GETTEXTLENGTH, 0, 0)) != found->text.size()) {
    error = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  // The next save merges against the text these edits were made on, so that
  // whatever the input method wrote since is kept.
  loaded_base = std::move(*base);
  tail = std::move(found->tail);
  missing_at_load = !file_exists;
  modified = true;
  // The copies on disk hold this text and its base already.
  recovery_copies.begin(recovery, found->load_id, true, main_window.handle(), RECOVERY_WRITTEN);
  return true;
}

void editor_form::tell_copy_unreadable(DWORD error) {
  // Its place stays the old copy's: this session writes no copy over it,
  // and removes none.
  old_copy_waits = true;
  const std::wstring message =
      L"上次编辑这个文件时有未存盘的修改，但它们的副本现在无法读取（可能另一个程序正打开着它）：\r\n" +
      recovery.text_path + L"\r\n\r\n" + system_error_text(error) +
      L"\r\n\r\n副本保留着，下次打开这个文件时会再问你是否恢复。在那以前，这次编辑的修改不另存副本。";
  MessageBoxW(main_window.handle(), message.c_str(), L"信息", MB_OK | MB_ICONWARNING);
}

void editor_form::on_text_changed() {
  if (!taking_commands || leaving) return;
  if (!modified && recovery.usable() && !old_copy_waits) {
    // The base and the memory of the first copy are made meanwhile on the
    // copies' thread. Its inputs stay as they are until the editor ends.
    const size_t size = recovery_header_size(recovery.normalised_path) +
                        2 * size_t(SendMessageW(text_area.handle(), WM_GETTEXTLENGTH, 0, 0));
    recovery_copies.prepare([this] { return base_payload(tail, merge_base_to_bytes(loaded_base)); }, size + size / 8);
  }
  modified = true;
  copy_current = false;
  // Every change starts the pause again.
  SetTimer(main_window.handle(), RECOVERY_TIMER, RECOVERY_DELAY_MS, nullptr);
}

void editor_form::write_recovery_copy() {
  KillTimer(main_window.handle(), RECOVERY_TIMER);
  if (!modified || copy_current || leaving || !file_loaded || !recovery.usable() || old_copy_waits) return;
  // Only the copy of the text happens here; the rest on the copies' thread.
  try {
    std::string buffer = recovery_copies.take_spare_buffer();
    recovery_copies.write_later(text_area.with_text([&](std::u16string_view text) {
      return make_recovery_snapshot(recovery, text, std::move(buffer));
    }));
  } catch (const std::bad_alloc&) {
    on_recovery_written(ERROR_NOT_ENOUGH_MEMORY);
    return;
  } catch (const std::length_error&) {
    on_recovery_written(ERROR_NOT_ENOUGH_MEMORY);
    return;
  }
  // Until the copies' thread reports the write failed.
  copy_current = true;
}

void editor_form::on_recovery_written(DWORD error) {
  if (error == 0 || leaving) return;
  // Not kept yet: tried again at the next pause, and at the end of the session.
  copy_current = false;
  SetTimer(main_window.handle(), RECOVERY_TIMER, RECOVERY_DELAY_MS, nullptr);
  if (told_copy_failure) return;
  told_copy_failure = true;  // once: a box at every pause would stop the typing
  const std::wstring message = L"无法另存未存盘的修改（恢复副本）：\r\n" + recovery.folder + L"\r\n\r\n" +
                               system_error_text(error) +
                               L"\r\n\r\n编辑器会在每次停顿时再试。在那以前，编辑器一旦被强行结束，这些修改就会丢失；"
                               L"选“存盘退出”可以保存它们。";
  MessageBoxW(main_window.handle(), message.c_str(), L"信息", MB_OK | MB_ICONWARNING);
}

void editor_form::write_copy_before_leaving(DWORD timeout_ms) {
  // A copy that failed last time is tried once more.
  if (recovery_copies.last_error() != 0) copy_current = false;
  write_recovery_copy();
  recovery_copies.wait_until_written(timeout_ms);
}

void editor_form::forget_recovery() {
  leaving = true;
  KillTimer(main_window.handle(), RECOVERY_TIMER);
  if (!old_copy_waits) recovery_copies.remove_copies();
}

void editor_form::on_query_end_session() {
  // The session ends whatever we answer here: never hold up the logoff, only
  // say why it waits while the copy is written.
  if (modified && !copy_current && !leaving) {
    blocking_shutdown = ShutdownBlockReasonCreate(main_window.handle(), L"朔云中文文件编辑器正在保存未存盘的修改") != 0;
  }
  write_copy_before_leaving(QUERY_END_SESSION_WAIT_MS);
}

void editor_form::on_end_session(bool ending, LPARAM how) {
  if (ending) write_copy_before_leaving(INFINITE);
  if (blocking_shutdown) ShutdownBlockReasonDestroy(main_window.handle());
  blocking_shutdown = false;
  // Closed for an update: the restart opens the file again, and the copy with it.
  if (ending && (how & ENDSESSION_CLOSEAPP)) DestroyWindow(main_window.handle());
}

void editor_form::register_restart() const {
  if (recovery.full_path.empty()) return;
  const std::wstring command = L"\"" + recovery.full_path + L"\"";
  // Restarted after an update or a reboot; after a crash or a hang the
  // recovery copy waits for the next open instead.
  RegisterApplicationRestart(command.c_str(), RESTART_NO_CRASH | RESTART_NO_HANG);
}

}  // namespace sy
