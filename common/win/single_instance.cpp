#include "common/win/single_instance.h"

#include "common/hash64.h"
#include "common/win/disk/file_identity.h"

#include <cstdint>
#include <vector>

namespace sy {

namespace {

// A window that neither shows itself nor ends in this time is stuck; the
// user gets a window of their own rather than nothing.
constexpr DWORD STARTING_WAIT_MS = 10000;
constexpr DWORD POLL_MS = 50;

// "<program>.<fingerprint>": names the mutex and the property.
std::wstring instance_name(const std::wstring& program, const std::wstring& key) {
  const uint64_t hash = hash64(reinterpret_cast<const char*>(key.data()), key.size() * sizeof(wchar_t));
  wchar_t digits[24];
  wsprintfW(digits, L".%08lx%08lx", static_cast<unsigned long>(hash >> 32),
            static_cast<unsigned long>(hash & 0xFFFFFFFFu));
  return program + digits;
}

struct window_search {
  const std::vector<std::wstring>* properties;
  HWND found;
};

// A window marked with any of these properties.
HWND marked_window(const std::vector<std::wstring>& properties) {
  window_search search{&properties, nullptr};
  EnumWindows(
      [](HWND window, LPARAM data) CALLBACK -> BOOL {
        auto* s = reinterpret_cast<window_search*>(data);
        for (const std::wstring& property : *s->properties) {
          if (!GetPropW(window, property.c_str())) continue;
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void close_all(std::vector<HANDLE>& handles) {
  for (const HANDLE handle : handles) CloseHandle(handle);
  handles.clear();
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

std::vector<std::wstring> instance_keys_for_directory(const std::wstring& directory) {
  std::wstring path = names_of(directory).canonical;
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return {L"path:" + path};
}

std::vector<std::wstring> instance_keys_for_file(const std::wstring& path) {
  const file_names names = names_of(path);
  std::vector<std::wstring> keys{L"path:" + names.canonical};
  if (names.identity) keys.push_back(L"id:" + identity_key(names));
  return keys;
}

single_instance::~single_instance() {
  unmark();
  for (const HANDLE mutex : mutexes_) ReleaseMutex(mutex);
  close_all(mutexes_);
}

bool single_instance::claim(const std::wstring& program, const std::vector<std::wstring>& keys) {
  // Made in one order by every start, so two at once never each hold a
  // key the other waits for.
  std::vector<HANDLE> owned, met;
  std::vector<std::wstring> owned_names, met_names;
  for (const std::wstring& key : keys) {
    const std::wstring name = instance_name(program, key);
    const HANDLE mutex = CreateMutexW(nullptr, TRUE, (L"Local\\" + name).c_str());
    if (!mutex) continue;  // cannot tell: better a second window than none
    const bool exists = GetLastError() == ERROR_ALREADY_EXISTS;
    (exists ? met : owned).push_back(mutex);
    (exists ? met_names : owned_names).push_back(name);
  }
  // The other one marks its window as soon as the window exists, and lets
  // go of its mutexes when its process ends.
  const DWORD start = GetTickCount();
  while (!met.empty()) {
    if (const HWND other = marked_window(met_names)) {
      bring_to_front(other);
      close_all(met);
      for (const HANDLE mutex : owned) ReleaseMutex(mutex);
      close_all(owned);
      return false;
    }
    const DWORD waited = WaitForMultipleObjects(DWORD(met.size()), met.data(), TRUE, POLL_MS);
    if (waited < WAIT_OBJECT_0 + met.size() || (waited >= WAIT_ABANDONED_0 && waited < WAIT_ABANDONED_0 + met.size())) {
      owned.insert(owned.end(), met.begin(), met.end());
      owned_names.insert(owned_names.end(), met_names.begin(), met_names.end());
      met.clear();
    } else if (GetTickCount() - start >= STARTING_WAIT_MS) {
      close_all(met);
    }
  }
  mutexes_ = std::move(owned);
  names_ = std::move(owned_names);
  return true;
}

void single_instance::mark(HWND window) {
  if (names_.empty() || !window) return;
  for (const std::wstring& name : names_) SetPropW(window, name.c_str(), reinterpret_cast<HANDLE>(1));
  marked_ = window;
}

void single_instance::unmark() {
  if (marked_ && IsWindow(marked_)) {
    for (const std::wstring& name : names_) RemovePropW(marked_, name.c_str());
  }
  marked_ = nullptr;
}

}  // namespace sy
