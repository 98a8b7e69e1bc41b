#include "common/win/disk/file_identity.h"

#include "common/hash64.h"
#include "common/win/file_io.h"

#include <cwchar>
#include <vector>

namespace sy {

namespace {

constexpr wchar_t ROOM[] = L"\\朔云中文\\";
constexpr DWORD LONGEST_PATH = 32768;  // what the extended-length form allows

bool starts_with(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

bool ends_with(const std::wstring& text, const std::wstring& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::wstring upper(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(&text[0], DWORD(text.size()));
  return text;
}

// The path the system resolves an open file to: links followed, long names,
// the volume's own drive. Empty where it cannot say. Wine answers 0 with
// ERROR_MORE_DATA for a path longer than MAX_PATH whatever the buffer.
std::wstring final_path(HANDLE file) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(file, buffer.data(), DWORD(buffer.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length > LONGEST_PATH) return {};
    if (length < buffer.size()) {
      const std::wstring path(buffer.data(), length);
      return starts_with(path, L"\\\\?\\") ? path : std::wstring();
    }
    buffer.resize(length + 1);
  }
}

// Where the system cannot resolve a path: each component looked up in its
// folder, which gives its long name in the case it was made with. A
// component that is not there (yet) stays as it is, and so does the rest.
std::wstring long_names(const std::wstring& full) {
  // After the root: "\\?\C:\" or "\\?\UNC\server\share\".
  size_t start = full.find(L'\\', 4);
  if (starts_with(full, L"\\\\?\\UNC\\")) {
    for (int i = 0; i < 2 && start != std::wstring::npos; ++i) start = full.find(L'\\', start + 1);
  }
  if (start == std::wstring::npos) return full;
  std::wstring resolved = full.substr(0, start);
  while (start < full.size()) {
    size_t end = full.find(L'\\', start + 1);
    if (end == std::wstring::npos) end = full.size();
    const std::wstring part = full.substr(start + 1, end - start - 1);
    WIN32_FIND_DATAW found;
    const HANDLE search =
        part.find_first_of(L"*?") == std::wstring::npos ? FindFirstFileW((resolved + L"\\" + part).c_str(), &found)
                                                        : INVALID_HANDLE_VALUE;
    if (search == INVALID_HANDLE_VALUE) return resolved + full.substr(start);
    FindClose(search);
    resolved += L"\\";
    resolved += found.cFileName;
    start = end;
  }
  return resolved;
}

std::wstring hex_key(uint64_t value) {
  wchar_t digits[24];
  std::swprintf(digits, 24, L"%016llx", static_cast<unsigned long long>(value));
  return digits;
}

// A value of the user's shell folders in the registry: "User Shell Folders"
// holds it unexpanded, "Shell Folders" as the shell last expanded it.
std::wstring shell_folder(const wchar_t* key) {
  std::vector<wchar_t> value(LONGEST_PATH + 1);
  DWORD size = LONGEST_PATH * sizeof(wchar_t);
  DWORD type = 0;
  HKEY folders = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &folders) != ERROR_SUCCESS) return {};
  const LSTATUS status =
      RegQueryValueExW(folders, L"Local AppData", nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size);
  RegCloseKey(folders);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  value[size / sizeof(wchar_t)] = L'\0';
  if (type == REG_SZ) return value.data();
  std::vector<wchar_t> expanded(LONGEST_PATH);
  const DWORD length = ExpandEnvironmentStringsW(value.data(), expanded.data(), LONGEST_PATH);
  if (length == 0 || length > LONGEST_PATH) return {};
  const std::wstring path(expanded.data());
  return path.find(L'%') == std::wstring::npos ? path : std::wstring();  // an unset variable
}

// The local application data folder without a final backslash.
std::wstring local_app_data_of_system() {
  std::wstring folder = local_app_data();
  if (folder.empty()) folder = shell_folder(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders");
  if (folder.empty()) folder = shell_folder(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  return folder;
}

}  // namespace

bool identity_of(HANDLE file, file_identity& identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return false;
  identity = {info.dwVolumeSerialNumber, uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow,
              info.nNumberOfLinks};
  return true;
}

file_names names_of(const std::wstring& path) {
  file_names names;
  if (path.empty()) return names;
  const std::wstring full = file_api_path(path);
  // No access asked for: whoever holds the file open, in whatever way, it
  // can still be told apart.
  file_handle file(CreateFileW(full.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (file.valid()) {
    file_identity identity;
    if (identity_of(file.get(), identity)) names.identity = identity;
    names.target = final_path(file.get());
  }
  if (names.target.empty()) names.target = starts_with(full, L"\\\\.\\") ? full : long_names(full);
  names.canonical = upper(display_path(names.target));
  return names;
}

std::wstring fingerprint_key(const std::wstring& text) {
  return hex_key(hash64(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)));
}

std::wstring path_key(const file_names& names) { return fingerprint_key(names.canonical); }

std::wstring identity_key(const file_names& names) {
  if (!names.identity) return {};
  wchar_t key[40];
  std::swprintf(key, 40, L"v%08lxi%016llx", static_cast<unsigned long>(names.identity->volume),
                static_cast<unsigned long long>(names.identity->index));
  return key;
}

std::wstring user_room(const wchar_t* subfolder) {
  const std::wstring base = local_app_data_of_system();
  return base.empty() ? base : base + ROOM + subfolder;
}

void make_user_room(const std::wstring& room) {
  CreateDirectoryW(room.substr(0, room.find_last_of(L'\\')).c_str(), nullptr);
  CreateDirectoryW(room.c_str(), nullptr);
}

std::vector<keyed_name> find_keyed_names(const std::wstring& folder, const std::wstring& path_key,
                                         const std::wstring& identity_key, const std::wstring& suffix) {
  std::vector<keyed_name> found;
  const std::wstring by_path = path_key + L".";
  const std::wstring by_identity = L"." + identity_key + suffix;
  std::vector<std::wstring> patterns{by_path + L"*" + suffix};
  if (!identity_key.empty()) patterns.push_back(L"*" + by_identity);
  for (const std::wstring& pattern : patterns) {
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((folder + L"\\" + pattern).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      const std::wstring name = entry.cFileName;
      const bool path_named = name.rfind(by_path, 0) == 0 && ends_with(name, suffix);
      const bool identity_named = !identity_key.empty() && ends_with(name, by_identity);
      bool known = false;
      for (const keyed_name& seen : found) known = known || seen.name == name;
      if ((path_named || identity_named) && !known) found.push_back({name, path_named});
    } while (FindNextFileW(search, &entry));
    FindClose(search);
  }
  return found;
}

}  // namespace sy
