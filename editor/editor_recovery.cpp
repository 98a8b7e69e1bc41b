// The editor's unsaved edits: the modified state, the recovery copies that
// keep them through a logoff, a restart, a kill or a crash, and the question
// that offers them again at the next open of the file.
#include "editor/editor_form.h"

#include "editor/core/line_merge.h"
#include "editor/core/recovery_copy.h"

namespace sy {
namespace {

constexpr UINT_PTR RECOVERY_TIMER = 1;
// A pause in typing this long writes a copy: a killed editor loses at most
// these seconds, and a typist's short pauses write nothing.
constexpr UINT RECOVERY_DELAY_MS = 2000;
// Windows waits some five seconds for an answer to WM_QUERYENDSESSION before
// it shows the user who holds up the logoff; WM_ENDSESSION waits for the rest.
constexpr DWORD QUERY_END_SESSION_WAIT_MS = 4000;

}  // namespace

bool editor_form::offer_recovery(bool file_exists) {
  std::optional<found_recovery> found = find_recovery(recovery);
  if (!found) return false;
  std::optional<merge_base> base = merge_base_from_bytes(found->merge_base_bytes);
  if (!base) {  // no save could merge these edits: not a copy to offer
    remove_recovery(recovery);
    return false;
  }
  const std::wstring question =
      L"上次编辑（" + recovery_time_text(found->time) + L"）有未存盘的修改。要恢复这些修改吗？";
  if (MessageBoxW(main_window.handle(), question.c_str(), L"信息", MB_YESNO | MB_ICONQUESTION) != IDYES) {
    remove_recovery(recovery);
    return false;
  }
  text_area.set_text(found->text);
  // The next save merges against the text these edits were made on, so that
  // whatever the input method wrote since is kept.
  loaded_base = std::move(*base);
  tail = std::move(found->tail);
  missing_at_load = !file_exists;
  modified = true;
  // The copies on disk hold this text and its base already.
  recovery_copies.begin(recovery, found->load_id, true);
  return true;
}

void editor_form::on_text_changed() {
  if (!taking_commands || leaving) return;
  if (!modified && recovery.usable()) {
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
  if (!modified || copy_current || leaving || !file_loaded || !recovery.usable()) return;
  // Only the copy of the text happens here; the rest on the copies' thread.
  std::string buffer = recovery_copies.take_spare_buffer();
  recovery_copies.write_later(text_area.with_text([&](std::u16string_view text) {
    return make_recovery_snapshot(recovery, text, std::move(buffer));
  }));
  copy_current = true;
}

void editor_form::forget_recovery() {
  leaving = true;
  KillTimer(main_window.handle(), RECOVERY_TIMER);
  recovery_copies.remove_copies();
}

void editor_form::on_query_end_session() {
  // The session ends whatever we answer here: never hold up the logoff, only
  // say why it waits while the copy is written.
  if (modified && !copy_current && !leaving) {
    blocking_shutdown = ShutdownBlockReasonCreate(main_window.handle(), L"朔云中文文件编辑器正在保存未存盘的修改") != 0;
    write_recovery_copy();
  }
  recovery_copies.wait_until_written(QUERY_END_SESSION_WAIT_MS);
}

void editor_form::on_end_session(bool ending, LPARAM how) {
  if (ending) {
    write_recovery_copy();
    recovery_copies.wait_until_written();
  }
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
