#pragma once
// The editor's unsaved edits: whether the text changed since it was loaded,
// and the recovery copies that keep it through a logoff, a restart for
// updates, a kill or a crash, until a save or a confirmed discard.
//
// The text counts as modified from the first change after it was loaded, or
// once recovered edits are put in; a pause in typing writes a copy of it on
// the copies' own thread (recovery_writer), and a copy that could not be
// written is told once and tried again at the next pause.

#include "editor/recovery_win.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace sy {

// The copies' thread reports each write with this message (wparam: the error, 0 when written).
constexpr UINT RECOVERY_WRITTEN = WM_APP + 1;

// The edits' lifecycle. A copy that failed is told once a session, so the
// states after that failure are told apart from the ones before it.
enum class edits_state {
  unmodified,  // the text is as loaded: nothing to keep
  copy_due,    // changed since the last copy was handed over: one is written at the next pause
  copy_sent,   // the newest change is in the copy, or on its way there
  retry_due,   // as copy_due, after a copy failed and the user was told so: no further box
  retry_sent,  // as copy_sent, after a copy failed and the user was told so
  finished,    // saved or given up: no copy is written, and the copies are gone
};

// The text the edits are of, as the copies need it.
class edited_text {
 public:
  virtual size_t length_in_units() = 0;  // UTF-16 units
  // The text behind room for a copy's header, in `buffer` (an earlier snapshot's memory).
  virtual recovery_snapshot snapshot(const recovery_place& place, std::string buffer) = 0;
  // The base copy's payload. Called on the copies' thread: what it reads stays
  // as it is from the first change until the editor ends.
  virtual std::string base_payload() = 0;

 protected:
  ~edited_text() = default;
};

class unsaved_edits {
 public:
  // `window` owns the boxes and the pause's timer (WM_TIMER comes back to it,
  // to be passed to on_pause) and gets RECOVERY_WRITTEN (for on_copy_written).
  void attach(HWND window, edited_text& text);

  // At the load, before the copies are looked for.
  void find_place(const std::wstring& file);
  // Where this file's copies are; empty before the load, and without a file.
  const recovery_place& place() const { return place_; }
  // The copies an earlier session left, when they can be offered. Copies
  // that cannot be read now are told of in a box and stay; this session
  // then writes none over them (see start_unmodified).
  std::optional<found_recovery> earlier_copy();
  // Removes the earlier session's copies: no save could merge them, or the user declined them.
  void drop_earlier_copy();
  // The text is the file as loaded.
  void start_unmodified();
  // The text is the recovered edits of `load_id`, whose copies are on disk
  // already. `file_gone`: the file did not exist at the load.
  void start_recovered(uint64_t load_id, bool file_gone);
  // The recovered edits are of a file that was gone at the load: a save makes it without asking again.
  bool recovered_file_gone() const { return recovered_file_gone_; }

  void on_change();
  void on_pause();  // writes a copy of the text when one is due
  void on_copy_written(DWORD error);
  // A copy of what is not in one yet, and a wait of at most `timeout_ms` until it is written.
  void write_before_leaving(DWORD timeout_ms);
  void finish();  // the edits are saved or given up: the copies go
  void on_query_end_session();
  // `ending`: the session ends, and the copy must be written first.
  void on_end_session(bool ending);

  edits_state state() const { return state_; }

 private:
  bool copy_due() const { return state_ == edits_state::copy_due || state_ == edits_state::retry_due; }
  bool failure_told() const { return state_ == edits_state::retry_due || state_ == edits_state::retry_sent; }
  void start_pause_timer();
  void prepare_first_copy();
  void hand_over_copy();
  void tell_copy_failed(DWORD error);
  void tell_copy_unreadable(DWORD error);

  // The reason the session's end waits, shown by the system while it is set.
  class shutdown_block {
   public:
    ~shutdown_block() { remove(); }
    void show(HWND window, const wchar_t* reason);
    void remove();

   private:
    HWND shown_for_ = nullptr;  // the window the reason is shown for; null when none is
  };

  HWND window_ = nullptr;
  edited_text* text_ = nullptr;
  edits_state state_ = edits_state::unmodified;
  recovery_place place_;
  // Where this session writes its copies: the place, or nothing when the
  // system names no folder for it, or while an earlier session's copy that
  // could not be read holds it (that copy is not this session's to replace
  // or remove).
  recovery_place writes_to_;
  bool recovered_file_gone_ = false;
  shutdown_block shutdown_block_;
  recovery_writer writer_;  // last: its thread ends before what it reads goes
};

}  // namespace sy
