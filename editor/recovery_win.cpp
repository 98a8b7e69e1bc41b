#include "editor/recovery_win.h"

#include "common/win/safe_save.h"
#include "editor/core/recovery_copy.h"
#include "editor/disk_file_win.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace sy {
namespace {

constexpr wchar_t FOLDER[] = L"\\朔云中文";
constexpr wchar_t SUBFOLDER[] = L"\\未存盘的修改";

std::wstring local_app_data() {
  wchar_t* path = nullptr;
  std::wstring result;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path)) && path) result = path;
  CoTaskMemFree(path);
  return result;
}

std::wstring full_path(const std::wstring& file) {
  const DWORD needed = GetFullPathNameW(file.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return file;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(file.c_str(), needed, &full[0], nullptr);
  full.resize(length < needed ? length : 0);
  return full.empty() ? file : full;
}

std::u16string as_u16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

void remove_recovery(const recovery_place& place) {
  DeleteFileW(place.text_path.c_str());
  DeleteFileW(place.base_path.c_str());
}

namespace {

// The copy at `path` for this file, when it is one: read as any file the
// editor reads, so a killed write of it is repaired first.
std::optional<recovery_copy> read_copy(const std::wstring& path, const recovery_place& place, recovery_part part,
                                       std::string& bytes) {
  file_contents file = read_whole_file(path);
  if (file.error != 0) return std::nullopt;
  bytes = std::move(file.bytes);
  std::optional<recovery_copy> copy = open_recovery_copy(bytes);
  if (!copy || copy->part != part || copy->path != place.normalised_path) return std::nullopt;
  return copy;
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

recovery_place recovery_place_for(const std::wstring& file) {
  recovery_place place;
  place.full_path = full_path(file);
  std::wstring path = place.full_path;
  // The file system compares names without case: one file, one place.
  if (!path.empty()) CharUpperBuffW(&path[0], DWORD(path.size()));
  place.normalised_path = as_u16(path);
  const std::wstring folder = local_app_data();
  if (folder.empty()) return place;
  const std::string key = recovery_key(place.normalised_path);
  place.folder = folder + FOLDER + SUBFOLDER;
  const std::wstring name = place.folder + L"\\" + std::wstring(key.begin(), key.end());
  place.text_path = name + L".text";
  place.base_path = name + L".base";
  return place;
}

std::optional<found_recovery> find_recovery(const recovery_place& place) {
  if (!place.usable()) return std::nullopt;
  if (!exists(place.text_path)) {
    // A base copy alone is what a load left that was never edited long enough.
    DeleteFileW(place.base_path.c_str());
    return std::nullopt;
  }
  found_recovery found;
  {
    std::string text_bytes;
    std::optional<recovery_copy> text = read_copy(place.text_path, place, recovery_part::text, text_bytes);
    std::optional<std::u16string> units = text ? text_from_payload(text->payload) : std::nullopt;
    if (!units) {
      remove_recovery(place);
      return std::nullopt;
    }
    found.text = std::move(*units);
    found.load_id = text->load_id;
    found.time = text->time;
  }
  std::string base_bytes;
  std::optional<recovery_copy> base = read_copy(place.base_path, place, recovery_part::base, base_bytes);
  std::optional<base_parts> parts = base ? split_base_payload(base->payload) : std::nullopt;
  if (!parts || base->load_id != found.load_id) {
    remove_recovery(place);
    return std::nullopt;
  }
  found.tail = std::string(parts->tail);
  found.merge_base_bytes = std::string(parts->merge_base_bytes);
  return found;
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
  uint64_t id = uint64_t(counter.QuadPart) ^ recovery_time_now() ^ uint64_t(GetCurrentProcessId()) << 40;
  id ^= id >> 33;
  id *= 0xFF51AFD7ED558CCDull;
  id ^= id >> 33;
  return id;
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

void recovery_writer::begin(recovery_place place, uint64_t load_id, bool base_on_disk) {
  exclusive hold(lock_);
  place_ = std::move(place);
  load_id_ = load_id;
  base_written_ = base_on_disk;
  base_.clear();
  if (!thread_) thread_ = CreateThread(nullptr, 0, thread_start, this, 0, nullptr);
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
      std::function<std::string()> make_base = std::move(make_base_);
      make_base_ = nullptr;
      ReleaseSRWLockExclusive(&lock_);
      std::string base = make_base();
      AcquireSRWLockExclusive(&lock_);
      if (!base_written_ && base_.empty()) base_ = std::move(base);
      WakeAllConditionVariable(&changed_);
      continue;
    }
    if (prepare_bytes_ > 0) {
      const size_t size = prepare_bytes_;
      prepare_bytes_ = 0;
      if (spare_.capacity() < size) {
        ReleaseSRWLockExclusive(&lock_);
        std::string buffer;
        buffer.resize(size);  // writes every page once
        buffer.clear();
        AcquireSRWLockExclusive(&lock_);
        if (spare_.capacity() < buffer.capacity()) spare_ = std::move(buffer);
      }
      continue;
    }
    if (!waiting_) return;  // stopping, nothing left to write
    recovery_snapshot text = std::move(*waiting_);
    waiting_.reset();
    std::string base = base_written_ ? std::string() : std::move(base_);
    const recovery_place place = place_;
    const uint64_t load_id = load_id_;
    writing_ = true;
    ReleaseSRWLockExclusive(&lock_);

    DWORD error = 0;
    // The base goes first: a text copy counts only beside the base of its load.
    CreateDirectoryW(place.folder.substr(0, place.folder.rfind(L'\\')).c_str(), nullptr);
    CreateDirectoryW(place.folder.c_str(), nullptr);
    const bool base_now = !base.empty();
    if (base_now) {
      error = save_file_safely(place.base_path,
                               make_recovery_copy(recovery_part::base, load_id, text.time, place.normalised_path, base));
    }
    if (error == 0 && (base_now || exists(place.base_path))) {
      seal_recovery_copy(text.bytes, recovery_part::text, load_id, text.time, place.normalised_path);
      error = save_file_safely(place.text_path, text.bytes);
    }
    AcquireSRWLockExclusive(&lock_);
    spare_ = std::move(text.bytes);
    writing_ = false;
    last_error_ = error;
    if (base_now) {
      if (error == 0) {
        base_written_ = true;
      } else if (base_.empty()) {
        base_ = std::move(base);  // try again with the next text
      }
    }
    WakeAllConditionVariable(&changed_);
  }
}

}  // namespace sy
