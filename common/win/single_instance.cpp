#include "common/win/single_instance.h"

#include "common/hash64.h"
#include "common/win/file_io.h"

#include <cstdint>
#include <vector>

namespace sy {

namespace {

// A window that neither shows itself nor ends in this time is stuck; the
// user gets a window of their own rather than nothing.
constexpr DWORD STARTING_WAIT_MS = 10000;
constexpr DWORD POLL_MS = 50;

std::wstring full_long_upper(const std::wstring& name) {
  std::wstring path;
  if (full_path(name, path) != 0) path = name;
  // A short (8.3) name and its long name are one file.
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  DWORD length = GetLongPathNameW(path.c_str(), buffer.data(), DWORD(buffer.size()));
  if (length >= buffer.size()) {
    buffer.resize(length + 1);
    length = GetLongPathNameW(path.c_str(), buffer.data(), DWORD(buffer.size()));
  }
  if (length > 0 && length < buffer.size()) path.assign(buffer.data(), length);
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  if (!path.empty()) CharUpperBuffW(&path[0], DWORD(path.size()));
  return path;
}

// "<program>.<fingerprint>": names the mutex and the property.
std::wstring instance_name(const std::wstring& program, const std::wstring& key) {
  const uint64_t hash = hash64(reinterpret_cast<const char*>(key.data()), key.size() * sizeof(wchar_t));
  wchar_t digits[24];
  wsprintfW(digits, L".%08lx%08lx", static_cast<unsigned long>(hash >> 32),
            static_cast<unsigned long>(hash & 0xFFFFFFFFu));
  return program + digits;
}

struct window_search {
  const wchar_t* property;
  HWND found;
};

HWND marked_window(const std::wstring& property) {
  window_search search{property.c_str(), nullptr};
  EnumWindows(
      [](HWND window, LPARAM data) CALLBACK -> BOOL {
        auto* s = reinterpret_cast<window_search*>(data);
        if (!GetPropW(window, s->property)) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The window, or what it shows on top of itself (a message box, a dialog),
// comes to the front. Windows lets a process do that when the user just
// started it; otherwise joining the input of the window in front lets it.
void bring_to_front(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  AllowSetForegroundWindow(process);
  if (IsIconic(window)) ShowWindowAsync(window, SW_RESTORE);
  // A window still starting may be hidden while it asks its first question.
  HWND target = GetLastActivePopup(window);
  if (!target || !IsWindowVisible(target)) target = window;
  if (SetForegroundWindow(target) && GetForegroundWindow() == target) return;
  const HWND front = GetForegroundWindow();
  const DWORD front_thread = front ? GetWindowThreadProcessId(front, nullptr) : 0;
  const DWORD our_thread = GetCurrentThreadId();
  const bool joined = front_thread && front_thread != our_thread && AttachThreadInput(our_thread, front_thread, TRUE);
  BringWindowToTop(target);
  SetForegroundWindow(target);
  if (joined) AttachThreadInput(our_thread, front_thread, FALSE);
}

}  // namespace

std::wstring instance_key_for_directory(const std::wstring& directory) { return full_long_upper(directory); }

std::wstring instance_key_for_file(const std::wstring& path) {
  // No access asked for: whoever holds the file open, in whatever way, it
  // can still be told apart by its identity.
  file_handle file(CreateFileW(file_api_path(path).c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (file.valid() && GetFileInformationByHandle(file.get(), &info)) {
    wchar_t id[64];
    wsprintfW(id, L"id:%08lx:%08lx%08lx", static_cast<unsigned long>(info.dwVolumeSerialNumber),
              static_cast<unsigned long>(info.nFileIndexHigh), static_cast<unsigned long>(info.nFileIndexLow));
    return id;
  }
  return L"path:" + full_long_upper(path);
}

single_instance::~single_instance() {
  unmark();
  if (mutex_) {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }
}

bool single_instance::claim(const std::wstring& program, const std::wstring& key) {
  const std::wstring name = instance_name(program, key);
  const HANDLE mutex = CreateMutexW(nullptr, TRUE, (L"Local\\" + name).c_str());
  if (!mutex) return true;  // cannot tell: better a second window than none
  if (GetLastError() != ERROR_ALREADY_EXISTS) {
    mutex_ = mutex;
    property_ = name;
    return true;
  }
  // The other one marks its window as soon as the window exists, and lets
  // go of the mutex when its process ends.
  const DWORD start = GetTickCount();
  for (;;) {
    if (const HWND other = marked_window(name)) {
      bring_to_front(other);
      CloseHandle(mutex);
      return false;
    }
    const DWORD waited = WaitForSingleObject(mutex, POLL_MS);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
      mutex_ = mutex;
      property_ = name;
      return true;
    }
    if (GetTickCount() - start >= STARTING_WAIT_MS) {
      CloseHandle(mutex);
      return true;
    }
  }
}

void single_instance::mark(HWND window) {
  if (!mutex_ || !window) return;
  if (SetPropW(window, property_.c_str(), reinterpret_cast<HANDLE>(1))) marked_ = window;
}

void single_instance::unmark() {
  if (marked_ && IsWindow(marked_)) RemovePropW(marked_, property_.c_str());
  marked_ = nullptr;
}

}  // namespace sy
