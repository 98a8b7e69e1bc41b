#include "editor/unsaved_edits.h"

#include "common/win/file_io.h"
#include "editor/core/recovery_copy.h"

#include <new>
#include <stdexcept>
#include <utility>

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

void unsaved_edits::attach(HWND window, edited_text& text) {
  window_ = window;
  text_ = &text;
}

void unsaved_edits::find_place(const std::wstring& file) {
  place_ = recovery_place_for(file);
  writes_to_ = place_;
}

std::optional<found_recovery> unsaved_edits::earlier_copy() {
  DWORD read_error = 0;
  std::optional<found_recovery> found = find_recovery(place_, read_error);
  if (read_error != 0) {
    // Its place stays the old copy's: this session writes no copy over it,
    // and removes none.
    writes_to_ = recovery_place{};
    tell_copy_unreadable(read_error);
    return std::nullopt;
  }
  return found;
}

void unsaved_edits::drop_earlier_copy() { remove_recovery(place_); }

void unsaved_edits::tell_copy_unreadable(DWORD error) {
  const std::wstring message =
      L"上次编辑这个文件时有未存盘的修改，但它们的副本现在无法读取（可能另一个程序正打开着它）：\r\n" +
      place_.text_path + L"\r\n\r\n" + system_error_text(error) +
      L"\r\n\r\n副本保留着，下次打开这个文件时会再问你是否恢复。在那以前，这次编辑的修改不另存副本。";
  MessageBoxW(window_, message.c_str(), L"信息", MB_OK | MB_ICONWARNING);
}

void unsaved_edits::start_unmodified() {
  state_ = edits_state::unmodified;
  writer_.begin(writes_to_, new_load_id(), false, window_, RECOVERY_WRITTEN);
}

void unsaved_edits::start_recovered(uint64_t load_id, bool file_gone) {
  // The copies on disk hold this text and its base already.
  state_ = edits_state::copy_sent;
  recovered_file_gone_ = file_gone;
  writes_to_ = place_;  // where they were found, under whichever name of the file
  writer_.begin(writes_to_, load_id, true, window_, RECOVERY_WRITTEN);
}

void unsaved_edits::on_change() {
  if (state_ == edits_state::finished) return;
  if (state_ == edits_state::unmodified && writes_to_.usable()) prepare_first_copy();
  state_ = failure_told() ? edits_state::retry_due : edits_state::copy_due;
  // Every change starts the pause again.
  start_pause_timer();
}

void unsaved_edits::start_pause_timer() { SetTimer(window_, RECOVERY_TIMER, RECOVERY_DELAY_MS, nullptr); }

void unsaved_edits::prepare_first_copy() {
  // The base and the memory of the first copy are made meanwhile on the
  // copies' thread. Its inputs stay as they are until the editor ends.
  const size_t size = recovery_header_size(writes_to_.normalised_path) + 2 * text_->length_in_units();
  edited_text* text = text_;
  writer_.prepare([text] { return text->base_payload(); }, size + size / 8);
}

void unsaved_edits::on_pause() {
  KillTimer(window_, RECOVERY_TIMER);
  if (!copy_due() || !writes_to_.usable()) return;
  // Only the copy of the text happens here; the rest on the copies' thread.
  try {
    hand_over_copy();
  } catch (const std::bad_alloc&) {
    on_copy_written(ERROR_NOT_ENOUGH_MEMORY);
    return;
  } catch (const std::length_error&) {
    on_copy_written(ERROR_NOT_ENOUGH_MEMORY);
    return;
  }
  // Until the copies' thread reports the write failed.
  state_ = failure_told() ? edits_state::retry_sent : edits_state::copy_sent;
}

void unsaved_edits::hand_over_copy() {
  writer_.write_later(text_->snapshot(writes_to_, writer_.take_spare_buffer()));
}

void unsaved_edits::on_copy_written(DWORD error) {
  if (error == 0 || state_ == edits_state::finished) return;
  const bool told = failure_told();
  // Not kept yet: tried again at the next pause, and at the end of the session.
  state_ = edits_state::retry_due;
  start_pause_timer();
  if (!told) tell_copy_failed(error);  // once: a box at every pause would stop the typing
}

void unsaved_edits::tell_copy_failed(DWORD error) {
  const std::wstring message = L"无法另存未存盘的修改（恢复副本）：\r\n" + place_.folder + L"\r\n\r\n" +
                               system_error_text(error) +
                               L"\r\n\r\n编辑器会在每次停顿时再试。在那以前，编辑器一旦被强行结束，这些修改就会丢失；"
                               L"选“存盘退出”可以保存它们。";
  MessageBoxW(window_, message.c_str(), L"信息", MB_OK | MB_ICONWARNING);
}

void unsaved_edits::write_before_leaving(DWORD timeout_ms) {
  // A copy that failed last time (its report may not have come yet) is tried once more.
  if (writer_.last_error() != 0) {
    if (state_ == edits_state::copy_sent) state_ = edits_state::copy_due;
    if (state_ == edits_state::retry_sent) state_ = edits_state::retry_due;
  }
  on_pause();
  writer_.wait_until_written(timeout_ms);
}

void unsaved_edits::finish() {
  state_ = edits_state::finished;
  KillTimer(window_, RECOVERY_TIMER);
  if (writes_to_.usable()) writer_.remove_copies();
}

void unsaved_edits::on_query_end_session() {
  // The session ends whatever we answer here: never hold up the logoff, only
  // say why it waits while the copy is written.
  if (copy_due()) shutdown_block_.show(window_, L"朔云中文文件编辑器正在保存未存盘的修改");
  write_before_leaving(QUERY_END_SESSION_WAIT_MS);
}

void unsaved_edits::on_end_session(bool ending) {
  if (ending) write_before_leaving(INFINITE);
  shutdown_block_.remove();
}

void unsaved_edits::shutdown_block::show(HWND window, const wchar_t* reason) {
  shown_for_ = ShutdownBlockReasonCreate(window, reason) ? window : nullptr;
}

void unsaved_edits::shutdown_block::remove() {
  if (shown_for_) ShutdownBlockReasonDestroy(shown_for_);
  shown_for_ = nullptr;
}

}  // namespace sy
