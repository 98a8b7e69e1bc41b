#pragma once
// Where the editor keeps the recovery copies of unsaved edits, and the
// thread that writes them (the format is editor/core/recovery_copy.h).
//
// The copies live in the user's local application data folder, in
// 朔云中文\未存盘的修改 (user_room), named by both keys of the edited file
// (file_identity.h): a fingerprint of its canonical path and its identity,
// so that every name of the file finds them, and a file that another
// program replaced by a rename too. Copies that earlier versions named by
// the path alone are found as well. Only the editor of that file writes or
// removes them (one editor per file, single_instance.h). Each is written to a
// temporary file and renamed over the last (write_own_file), so a kill
// during a write leaves the previous copy or the new one, never a broken one.
//
// A 50 MB table is about 70 MB of UTF-16: the window thread only copies the
// text (recovery_snapshot); the checksum and the write happen on a thread
// of their own, so typing goes on meanwhile.

#include <windows.h>

#include <functional>
#include <cstdint>
#include <optional>
#include <string>

namespace sy {

struct recovery_place {
  std::wstring full_path;          // the edited file's full path, as a restart names it
  std::u16string normalised_path;  // the edited file's canonical path; recorded in each copy
  std::wstring folder;             // where the copies go; empty when the system names no such folder
  std::wstring text_path;          // the copies this editor writes
  std::wstring base_path;
  // How copies of this file written under another of its names are found.
  std::wstring path_stem;          // <folder>\<fingerprint of the canonical path>
  std::wstring identity_key;       // empty for a file that does not exist
  std::u16string spelled_path;     // the full path as named, in upper case: earlier versions' key
  bool usable() const { return !text_path.empty(); }
};

// The place of the copies of `file` (as named on the command line).
recovery_place recovery_place_for(const std::wstring& file);

struct found_recovery {
  std::u16string text;
  std::string tail;
  std::string merge_base_bytes;
  uint64_t load_id = 0;
  uint64_t time = 0;  // FILETIME (UTC) of the text copy
};

// The copies of that file, under any of its keys, when both are complete, of
// this version and of one load; `place` then names where they are, and
// later copies go there too. Anything else found under its keys is removed
// without a word: it could never be offered. Copies that cannot be read now
// (another program holds them, a scanner or a backup) are kept for a later
// open: nothing is found, and `read_error` is the system's error of that
// read (0 otherwise).
std::optional<found_recovery> find_recovery(recovery_place& place, DWORD& read_error);

// Removes both copies of that place.
void remove_recovery(const recovery_place& place);

// "12月12日 22:15": the copy's time in the local time zone.
std::wstring recovery_time_text(uint64_t time);

uint64_t recovery_time_now();
uint64_t new_load_id();

// A text ready to be written: the copy's header room, then the text.
struct recovery_snapshot {
  std::string bytes;
  uint64_t time = 0;
};
// `buffer`: the memory of an earlier snapshot, reused. Under Wine the first
// touch of fresh memory costs far more than a copy into memory touched
// before, enough on a large table for typing to feel it (figures in
// bench/RESULTS.md).
recovery_snapshot make_recovery_snapshot(const recovery_place& place, std::u16string_view text,
                                         std::string buffer = {});

// Writes the copies of one file, one at a time, on a thread of its own. The
// newest text waits while a copy is being written; an older one waiting is
// dropped for it.
class recovery_writer {
 public:
  recovery_writer() = default;
  recovery_writer(const recovery_writer&) = delete;
  recovery_writer& operator=(const recovery_writer&) = delete;
  ~recovery_writer();  // finishes the copy being written, writes what waits

  // The place and the load the next copies belong to. `base_on_disk`: the
  // base copy of this load is there already (a recovered edit). After each
  // write, `report_to` gets `message` with the write's error (0: written)
  // in wparam.
  void begin(recovery_place place, uint64_t load_id, bool base_on_disk, HWND report_to = nullptr,
             UINT message = 0);
  // At the first change of a load, in the background: builds the base
  // payload with `make_base` (it must stay valid and its inputs unchanged
  // until the writer ends), and touches memory for a snapshot of
  // `snapshot_bytes`, so that the first copy does not hold up typing.
  void prepare(std::function<std::string()> make_base, size_t snapshot_bytes);
  // Without its thread (it could not be started) nothing is written: the
  // write is reported as failed with the error of that start.
  void write_later(recovery_snapshot text);
  // Until nothing waits and nothing is being written, at most `timeout_ms`
  // (INFINITE: no limit). True when that is so.
  bool wait_until_written(DWORD timeout_ms = INFINITE);
  // Drops what waits, lets the copy being written finish, and removes both
  // copies: the edits are saved or given up.
  void remove_copies();
  // The error of the last write, 0 when it succeeded (or none was made).
  DWORD last_error() const;
  // The memory of a snapshot written already, for the next one (empty when
  // there is none yet).
  std::string take_spare_buffer();

 private:
  // The thread: waits for a job and does it, one at a time. Each job is
  // called with the lock held and lets it go for its slow step.
  void run();
  // Builds the base payload that prepare() asked for.
  void make_base_now();
  // Touches memory for the next snapshot, as prepare() asked.
  void prepare_memory_now();
  // Writes the newest text waiting, with the base when it is not on disk yet.
  void write_waiting_text();
  // One write: its inputs taken under the lock, written without it.
  struct copy_job {
    recovery_snapshot text;
    std::string base;
    std::function<std::string()> make_base;  // set when the last try to build the base found no memory
    recovery_place place;
    uint64_t load_id = 0;
    bool base_now = false;  // the base copy of this load is not on disk yet
    DWORD error = 0;
  };
  copy_job take_job();
  static DWORD write_job(copy_job& job);
  // Keeps the snapshot's memory and, when the base could not be written, the base for the next try.
  void finish_job(copy_job& job);
  // One text (and the base, when it is not on disk yet) to the copies: 0 or the error.
  static DWORD write_copies(recovery_snapshot& text, const std::string& base, bool base_needed, const recovery_place& place,
                     uint64_t load_id);
  void report(DWORD error);
  static DWORD WINAPI thread_start(void* writer);
  // Waits on `changed_` (the lock held) until `done` holds or `timeout_ms`
  // has passed; true when `done` holds.
  template <class Done>
  bool wait_for_change(Done done, DWORD timeout_ms = INFINITE);

  // The system's own lock, condition and thread rather than the C++ ones:
  // those bring a threads runtime whose error texts and DLL look-ups use the
  // ANSI API, which the programs never import.
  mutable SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
  HANDLE thread_ = nullptr;
  DWORD thread_error_ = 0;  // why the thread could not be started
  HWND report_to_ = nullptr;
  UINT report_message_ = 0;
  recovery_place place_;
  uint64_t load_id_ = 0;
  bool base_written_ = false;
  std::string base_;                          // waits for the first text
  std::function<std::string()> make_base_;    // builds base_ on this thread
  std::function<std::string()> make_base_retry_;  // the same, kept when it found no memory
  size_t prepare_bytes_ = 0;
  std::optional<recovery_snapshot> waiting_;  // the newest text not yet written
  std::string spare_;                         // a written snapshot's memory, kept for the next
  bool writing_ = false;
  bool stopping_ = false;
  DWORD last_error_ = 0;
};

}  // namespace sy
