#include "editor/recovery_win.h"

#include "common/hash64.h"
#include "common/win/disk/file_identity.h"
#include "common/win/disk/names.h"
#include "common/win/disk/side_copy.h"
#include "common/win/disk/update.h"
#include "common/win/file_io.h"
#include "editor/core/recovery_copy.h"

#include <cwchar>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace sy {
namespace {

constexpr wchar_t TEXT_SUFFIX[] = L".text";
constexpr wchar_t BASE_SUFFIX[] = L".base";

std::u16string as_u16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

std::wstring key_of(std::u16string_view path) {
  const std::string key = recovery_key(path);
  return std::wstring(key.begin(), key.end());
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A place where copies of this file may be: the path without .text or
// .base, and whether its name comes from this file's path (a copy there
// that is no copy of this file is removed) or only from its identity.
struct copy_stem {
  std::wstring stem;
  bool by_path;
};

// Copies under this file's own names, then under either key by a pattern
// search, then under the names earlier versions gave them.
std::vector<copy_stem> copy_stems(const recovery_place& place) {
  std::vector<copy_stem> stems{{place.text_path.substr(0, place.text_path.size() - 5), true}};
  const auto add = [&stems](const std::wstring& stem, bool by_path) {
    for (const copy_stem& known : stems)
      if (known.stem == stem) return;
    stems.push_back({stem, by_path});
  };
  const std::wstring path_key = place.path_stem.substr(place.folder.size() + 1);
  for (const keyed_name& keyed : find_keyed_names(place.folder, path_key, place.identity_key, TEXT_SUFFIX))
    add(place.folder + L"\\" + keyed.name.substr(0, keyed.name.size() - 5), keyed.by_path);
  add(place.path_stem, true);
  add(place.folder + L"\\" + key_of(place.spelled_path), true);
  return stems;
}

// A copy records the name of the file it was made under: it is this file's
// when that is this file's name, or another name that still leads to this
// very file. A file ID comes round again once its file is deleted, so the
// identity in a copy's name alone is not enough.
bool records_this_file(const recovery_copy& copy, const recovery_place& place) {
  if (copy.path == place.normalised_path || copy.path == place.spelled_path) return true;
  if (place.identity_key.empty()) return false;
  return identity_key(names_of(std::wstring(copy.path.begin(), copy.path.end()))) == place.identity_key;
}

// The copy at `path`, when it is one of the kind asked for: read as it is,
// no repair (no save of ours writes it in place). `read_error`: the read failed.
std::optional<recovery_copy> read_copy(const std::wstring& path, recovery_part part, std::string& bytes,
                                       DWORD& read_error) {
  file_read file = read_as_is(path);
  read_error = file.error;
  if (file.error != 0) return std::nullopt;
  bytes = std::move(file.bytes);
  std::optional<recovery_copy> copy = open_recovery_copy(bytes);
  if (!copy || copy->part != part) return std::nullopt;
  return copy;
}

// One copy, written whole beside its name and renamed over the last one.
DWORD write_copy(const std::wstring& path, std::string_view bytes) { return write_own_file(path, bytes); }

// Only a copy that was read and found wrong goes; one that cannot be read
// now may be sound, and the edits in it the user's only record.
bool unreadable(DWORD error) { return error != 0 && error != ERROR_FILE_NOT_FOUND; }

void remove_pair(const std::wstring& text_path, const std::wstring& base_path) {
  DeleteFileW(text_path.c_str());
  DeleteFileW(base_path.c_str());
}

enum class pair_found { none, unreadable, found };

// Both copies at one stem: the text and the base of its load.
pair_found read_pair(const copy_stem& at, const recovery_place& place, found_recovery& found, DWORD& read_error) {
  const std::wstring text_path = at.stem + TEXT_SUFFIX, base_path = at.stem + BASE_SUFFIX;
  if (!exists(text_path)) {
    // A base copy alone is what a load left that was never edited long enough.
    DeleteFileW(base_path.c_str());
    return pair_found::none;
  }
  std::string text_bytes;
  const std::optional<recovery_copy> text = read_copy(text_path, recovery_part::text, text_bytes, read_error);
  if (unreadable(read_error)) return pair_found::unreadable;
  if (text && !records_this_file(*text, place)) {
    if (at.by_path) remove_pair(text_path, base_path);  // another file's, named as this one's: never offered
    return pair_found::none;
  }
  std::optional<std::u16string> units = text ? text_from_payload(text->payload) : std::nullopt;
  if (!units) {
    remove_pair(text_path, base_path);
    return pair_found::none;
  }
  std::string base_bytes;
  const std::optional<recovery_copy> base = read_copy(base_path, recovery_part::base, base_bytes, read_error);
  if (unreadable(read_error)) return pair_found::unreadable;
  read_error = 0;
  const std::optional<base_parts> parts = base ? split_base_payload(base->payload) : std::nullopt;
  if (!parts || base->load_id != text->load_id) {
    remove_pair(text_path, base_path);
    return pair_found::none;
  }
  found.text = std::move(*units);
  found.load_id = text->load_id;
  found.time = text->time;
  found.tail = std::string(parts->tail);
  found.merge_base_bytes = std::string(parts->merge_base_bytes);
  return pair_found::found;
}

}  // namespace

void remove_recovery(const recovery_place& place) { remove_pair(place.text_path, place.base_path); }

recovery_place recovery_place_for(const std::wstring& file) {
  recovery_place place;
  if (full_path(file, place.full_path) != 0) place.full_path = file;
  std::wstring spelled = place.full_path;
  if (!spelled.empty()) CharUpperBuffW(&spelled[0], DWORD(spelled.size()));
  place.spelled_path = as_u16(spelled);
  const file_names names = names_of(file);
  place.normalised_path = as_u16(names.canonical);
  place.identity_key = identity_key(names);
  place.folder = user_room(RECOVERY_ROOM);
  if (place.folder.empty()) return place;
  place.path_stem = place.folder + L"\\" + key_of(place.normalised_path);
  const std::wstring stem = place.identity_key.empty() ? place.path_stem : place.path_stem + L"." + place.identity_key;
  place.text_path = stem + TEXT_SUFFIX;
  place.base_path = stem + BASE_SUFFIX;
  return place;
}

std::optional<found_recovery> find_recovery(recovery_place& place, DWORD& read_error) {
  read_error = 0;
  if (!place.usable()) return std::nullopt;
  try {
    for (const copy_stem& at : copy_stems(place)) {
      found_recovery found;
      const std::wstring text_path = at.stem + TEXT_SUFFIX, base_path = at.stem + BASE_SUFFIX;
      switch (read_pair(at, place, found, read_error)) {
        case pair_found::none: continue;
        case pair_found::unreadable:
          // The copy that waits, as the user is told.
          place.text_path = text_path;
          place.base_path = base_path;
          return std::nullopt;
        case pair_found::found:
          // The copies of these edits go on where they are.
          place.text_path = text_path;
          place.base_path = base_path;
          return found;
      }
    }
  } catch (const std::bad_alloc&) {
    read_error = ERROR_NOT_ENOUGH_MEMORY;  // the copy is sound as far as we know: it waits
  } catch (const std::length_error&) {
    read_error = ERROR_NOT_ENOUGH_MEMORY;
  }
  return std::nullopt;
}

std::wstring recovery_time_text(uint64_t time) {
  FILETIME utc{DWORD(time), DWORD(time >> 32)};
  FILETIME local{};
  SYSTEMTIME t{};
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &t)) return L"?";
  wchar_t text[40];
  std::swprintf(text, sizeof text / sizeof *text, L"%u月%u日 %02u:%02u", unsigned(t.wMonth), unsigned(t.wDay),
                unsigned(t.wHour), unsigned(t.wMinute));
  return text;
}

uint64_t recovery_time_now() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return uint64_t(now.dwHighDateTime) << 32 | now.dwLowDateTime;
}

uint64_t new_load_id() {
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  const uint64_t parts[] = {uint64_t(counter.QuadPart), recovery_time_now(), GetCurrentProcessId()};
  return hash64(reinterpret_cast<const char*>(parts), sizeof parts);
}

recovery_snapshot make_recovery_snapshot(const recovery_place& place, std::u16string_view text,
                                         std::string buffer) {
  recovery_snapshot snapshot;
  snapshot.bytes = std::move(buffer);
  snapshot.bytes.clear();
  snapshot.time = recovery_time_now();
  const size_t header = recovery_header_size(place.normalised_path);
  // One pass over the text: Windows is little-endian, so the text area's
  // UTF-16 is the copy's payload as it stands.
  const size_t size = header + 2 * text.size();
  // Room to grow, so that typing more does not ask for fresh memory each time.
  if (snapshot.bytes.capacity() < size) snapshot.bytes.reserve(size + size / 8);
  snapshot.bytes.resize(header);
  snapshot.bytes.append(reinterpret_cast<const char*>(text.data()), 2 * text.size());
  return snapshot;
}

namespace {

// Holds the writer's lock for a scope.
class exclusive {
 public:
  explicit exclusive(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
  ~exclusive() { ReleaseSRWLockExclusive(&lock_); }
  exclusive(const exclusive&) = delete;
  exclusive& operator=(const exclusive&) = delete;

 private:
  SRWLOCK& lock_;
};

// Lets the writer's lock go for a scope (a slow step), and takes it back.
class unlocked {
 public:
  explicit unlocked(SRWLOCK& lock) : lock_(lock) { ReleaseSRWLockExclusive(&lock_); }
  ~unlocked() { AcquireSRWLockExclusive(&lock_); }
  unlocked(const unlocked&) = delete;
  unlocked& operator=(const unlocked&) = delete;

 private:
  SRWLOCK& lock_;
};

// The base payload, or nothing when it found no memory.
std::string base_or_nothing(const std::function<std::string()>& make_base) {
  try {
    return make_base();
  } catch (const std::bad_alloc&) {
    // No base now: each text written asks for one again, and fails with
    // error 8 until there is room.
  } catch (const std::length_error&) {
  }
  return {};
}

// `size` bytes of memory, each page written once; less when there is no room.
std::string touched_memory(size_t size) {
  std::string buffer;
  try {
    buffer.resize(size);  // writes every page once
    buffer.clear();
  } catch (const std::bad_alloc&) {
    std::string().swap(buffer);  // only a head start: the snapshot asks again
  } catch (const std::length_error&) {
  }
  return buffer;
}

}  // namespace

template <class Done>
bool recovery_writer::wait_for_change(Done done, DWORD timeout_ms) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  while (!done()) {
    DWORD wait = INFINITE;
    if (timeout_ms != INFINITE) {
      const ULONGLONG now = GetTickCount64();
      if (now >= deadline) return false;
      wait = DWORD(deadline - now);
    }
    SleepConditionVariableSRW(&changed_, &lock_, wait, 0);
  }
  return true;
}

DWORD WINAPI recovery_writer::thread_start(void* writer) {
  static_cast<recovery_writer*>(writer)->run();
  return 0;
}

recovery_writer::~recovery_writer() {
  {
    exclusive hold(lock_);
    stopping_ = true;
  }
  WakeAllConditionVariable(&changed_);
  if (thread_) {
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
}

void recovery_writer::begin(recovery_place place, uint64_t load_id, bool base_on_disk, HWND report_to,
                            UINT message) {
  exclusive hold(lock_);
  place_ = std::move(place);
  load_id_ = load_id;
  base_written_ = base_on_disk;
  base_.clear();
  report_to_ = report_to;
  report_message_ = message;
  if (!thread_ && place_.usable()) {
    thread_ = CreateThread(nullptr, 0, thread_start, this, 0, nullptr);
    if (!thread_) thread_error_ = GetLastError() ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
  }
}

void recovery_writer::report(DWORD error) {
  last_error_ = error;
  if (report_to_) PostMessageW(report_to_, report_message_, WPARAM(error), 0);
}

void recovery_writer::prepare(std::function<std::string()> make_base, size_t snapshot_bytes) {
  {
    exclusive hold(lock_);
    if (!base_written_ && base_.empty()) make_base_ = std::move(make_base);
    prepare_bytes_ = snapshot_bytes;
  }
  WakeAllConditionVariable(&changed_);
}

void recovery_writer::write_later(recovery_snapshot text) {
  {
    exclusive hold(lock_);
    if (!place_.usable()) return;
    if (!thread_) {  // nobody would ever write it, and a wait for it would never end
      report(thread_error_);
      return;
    }
    if (waiting_ && spare_.empty()) spare_ = std::move(waiting_->bytes);  // never written: its memory serves again
    waiting_ = std::move(text);
  }
  WakeAllConditionVariable(&changed_);
}

bool recovery_writer::wait_until_written(DWORD timeout_ms) {
  exclusive hold(lock_);
  return wait_for_change([this] { return !waiting_ && !writing_; }, timeout_ms);
}

void recovery_writer::remove_copies() {
  exclusive hold(lock_);
  waiting_.reset();
  wait_for_change([this] { return !writing_; });
  if (place_.usable()) remove_recovery(place_);
  place_ = recovery_place{};  // nothing more is written: the edits are saved or given up
}

std::string recovery_writer::take_spare_buffer() {
  exclusive hold(lock_);
  std::string buffer = std::move(spare_);
  spare_.clear();
  return buffer;
}

DWORD recovery_writer::last_error() const {
  exclusive hold(lock_);
  return last_error_;
}

void recovery_writer::run() {
  exclusive hold(lock_);
  for (;;) {
    wait_for_change([this] { return stopping_ || waiting_ || make_base_ || prepare_bytes_ > 0; });
    if (make_base_) {
      make_base_now();
    } else if (prepare_bytes_ > 0) {
      prepare_memory_now();
    } else if (waiting_) {
      write_waiting_text();
    } else {
      return;  // stopping, nothing left to write
    }
  }
}

void recovery_writer::make_base_now() {
  std::function<std::string()> make_base = std::move(make_base_);
  make_base_ = nullptr;
  std::string base;
  {
    unlocked slow(lock_);
    base = base_or_nothing(make_base);
  }
  if (!base_written_ && base_.empty()) {
    base_ = std::move(base);
    if (base_.empty() && !make_base_) make_base_retry_ = std::move(make_base);
  }
  WakeAllConditionVariable(&changed_);
}

void recovery_writer::prepare_memory_now() {
  const size_t size = prepare_bytes_;
  prepare_bytes_ = 0;
  if (spare_.capacity() >= size) return;
  std::string buffer;
  {
    unlocked slow(lock_);
    buffer = touched_memory(size);
  }
  if (spare_.capacity() < buffer.capacity()) spare_ = std::move(buffer);
}

void recovery_writer::write_waiting_text() {
  copy_job job = take_job();
  writing_ = true;
  {
    unlocked slow(lock_);
    job.error = write_job(job);
  }
  writing_ = false;
  finish_job(job);
  WakeAllConditionVariable(&changed_);
}

recovery_writer::copy_job recovery_writer::take_job() {
  copy_job job{std::move(*waiting_), {}, {}, place_, load_id_, !base_written_, 0};
  waiting_.reset();
  if (!base_written_ && base_.empty()) job.make_base = make_base_retry_;  // the last try found no memory
  if (!base_written_) job.base = std::move(base_);
  return job;
}

DWORD recovery_writer::write_job(copy_job& job) {
  try {
    if (job.make_base) job.base = job.make_base();
    return write_copies(job.text, job.base, job.base_now, job.place, job.load_id);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (const std::length_error&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

void recovery_writer::finish_job(copy_job& job) {
  spare_ = std::move(job.text.bytes);
  if (job.base_now) {
    if (job.error == 0) {
      base_written_ = true;
      make_base_retry_ = nullptr;
    } else if (base_.empty()) {
      base_ = std::move(job.base);  // try again with the next text
    }
  }
  report(job.error);
}

DWORD recovery_writer::write_copies(recovery_snapshot& text, const std::string& base, bool base_needed,
                                    const recovery_place& place, uint64_t load_id) {
  // The base goes first: a text copy counts only beside the base of its load.
  make_user_room(place.folder);
  // A text without its base could never be offered.
  if (base_needed) {
    if (base.empty()) return ERROR_NOT_ENOUGH_MEMORY;  // no base could be made
    const DWORD error = write_copy(
        place.base_path, make_recovery_copy(recovery_part::base, load_id, text.time, place.normalised_path, base));
    if (error != 0) return error;
  } else if (!exists(place.base_path)) {
    return ERROR_FILE_NOT_FOUND;  // removed from outside
  }
  seal_recovery_copy(text.bytes, recovery_part::text, load_id, text.time, place.normalised_path);
  return write_copy(place.text_path, text.bytes);
}

}  // namespace sy
