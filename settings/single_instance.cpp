#include "settings/single_instance.h"

#include "common/command_line.h"
#include "common/win/gbk_text.h"
#include "common/win/registry.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace sy {

namespace {

// A dialog that neither shows its window nor ends in this time is stuck;
// the user gets a dialog of their own rather than nothing.
constexpr DWORD STARTING_WAIT_MS = 10000;
constexpr DWORD POLL_MS = 50;

std::wstring full_long_upper(const std::wstring& directory) {
  std::wstring path = directory;
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  DWORD length = GetFullPathNameW(path.c_str(), DWORD(buffer.size()), buffer.data(), nullptr);
  if (length >= buffer.size()) {
    buffer.resize(length + 1);
    length = GetFullPathNameW(path.c_str(), DWORD(buffer.size()), buffer.data(), nullptr);
  }
  if (length > 0 && length < buffer.size()) path.assign(buffer.data(), length);
  // A short (8.3) name and its long name are one directory.
  length = GetLongPathNameW(path.c_str(), buffer.data(), DWORD(buffer.size()));
  if (length >= buffer.size()) {
    buffer.resize(length + 1);
    length = GetLongPathNameW(path.c_str(), buffer.data(), DWORD(buffer.size()));
  }
  if (length > 0 && length < buffer.size()) path.assign(buffer.data(), length);
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  if (!path.empty()) CharUpperBuffW(&path[0], DWORD(path.size()));
  return path;
}

// "shuoyun.opt.<variant>.<fingerprint>": names the mutex and the property.
std::wstring instance_name(const std::wstring& directory, bool variant_98) {
  uint64_t hash = 0xCBF29CE484222325ull;  // 64-bit FNV-1a over the UTF-16 units
  for (const wchar_t unit : full_long_upper(directory)) {
    hash ^= uint16_t(unit);
    hash *= 0x100000001B3ull;
  }
  wchar_t name[64];
  wsprintfW(name, L"shuoyun.opt.%ls.%08lx%08lx", variant_98 ? L"98" : L"0", static_cast<unsigned long>(hash >> 32),
            static_cast<unsigned long>(hash & 0xFFFFFFFFu));
  return name;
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

// The dialog, or what it shows on top of itself (a message box, the colour
// dialog), comes to the front. Windows lets a process do that when the user
// just started it; otherwise joining the input of the window in front lets it.
void bring_to_front(HWND dialog) {
  DWORD process = 0;
  GetWindowThreadProcessId(dialog, &process);
  AllowSetForegroundWindow(process);
  if (IsIconic(dialog)) ShowWindowAsync(dialog, SW_RESTORE);
  HWND target = GetLastActivePopup(dialog);
  if (!target || !IsWindowVisible(target)) target = dialog;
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

dialog_instance::~dialog_instance() {
  unmark();
  if (mutex_) {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }
}

bool dialog_instance::claim(const std::wstring& command_line) {
  const bool variant_98 = is_variant_98(gbk_from_wide(command_line_argument(command_line, 1)));
  const std::optional<std::wstring> directory = read_install_directory(variant_98);
  if (!directory || directory->empty()) return true;
  const std::wstring name = instance_name(*directory, variant_98);

  const HANDLE mutex = CreateMutexW(nullptr, TRUE, (L"Local\\" + name).c_str());
  if (!mutex) return true;  // cannot tell: better a second dialog than none
  if (GetLastError() != ERROR_ALREADY_EXISTS) {
    mutex_ = mutex;
    property_ = name;
    return true;
  }
  // The other dialog marks its window once it is built, and lets go of the
  // mutex when its process ends.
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

void dialog_instance::mark(HWND window) {
  if (!mutex_ || !window) return;
  if (SetPropW(window, property_.c_str(), reinterpret_cast<HANDLE>(1))) marked_ = window;
}

void dialog_instance::unmark() {
  if (marked_ && IsWindow(marked_)) RemovePropW(marked_, property_.c_str());
  marked_ = nullptr;
}

}  // namespace sy
