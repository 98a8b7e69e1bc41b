/*
 * Helpers for the Wine file tests, which take GBK paths and turn them into wide ones for each
 * Win32 call. temp_directory makes a fresh folder and removes its whole tree on destruction;
 * names_in, read_file and write_file let a test check exactly what a save left behind.
 * leave_torn_save and save_whole drive the real update path, using the fault hooks from
 * save_steps, to produce the torn files that repair_killed_save must put back.
 */
#include "common/win/disk/repair.h"
#include "common/win/disk/save_steps.h"
#include "common/win/disk/update.h"
#include "common/win/gbk_text.h"
#include "tests/wine/support/files.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sy_test {

temp_directory::temp_directory(const std::string& prefix) {
  wchar_t wide_base[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, wide_base);
  const std::string base = sy::gbk_from_wide(wide_base);
  // Shared by every temp_directory in the process, so two directories made in one run never get
  // the same name.
  static unsigned counter = 0;
  // Process ids come round again, and a run that was killed leaves its directory behind.
  do {
    path_ = std::string(base) + prefix + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter);
  } while (!CreateDirectoryW(sy::wide_from_gbk(path_).c_str(), nullptr) && GetLastError() == ERROR_ALREADY_EXISTS);
  // A failure is only reported, so the test goes on and its later checks fail against a missing
  // directory.
  if (!file_exists(path_)) ADD_FAILURE() << "cannot create " << path_;
}

temp_directory::~temp_directory() { remove_tree(path_); }

// The names are sorted, so tests can compare them with a literal vector in any creation order. A
// directory that cannot be searched gives an empty list, the same as an empty directory.
std::vector<std::string> names_in(const std::string& directory) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(sy::wide_from_gbk(directory + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = sy::gbk_from_wide(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// By the wide names, so that a name GBK cannot hold goes too.
void remove_wide_tree(const std::wstring& directory) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((directory + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = directory + L"\\" + name;
      // Clearing the attributes first lets read-only, hidden or system files be deleted.
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      // A failed delete is taken to mean a directory and recursed into. Anything that still cannot
      // be removed stays without any report.
      if (!DeleteFileW(path.c_str())) remove_wide_tree(path);
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(directory.c_str());
}

}  // namespace

void remove_tree(const std::string& directory) { remove_wide_tree(sy::wide_from_gbk(directory)); }

std::optional<std::string> file_contents(const std::string& path) {
  // Sharing everything lets the file be read while a test still holds it open, even with deletion
  // pending. nullopt comes only from a failed open; a read error just ends the loop with the bytes
  // read so far.
  const HANDLE file = CreateFileW(sy::wide_from_gbk(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
  CloseHandle(file);
  return bytes;
}

// The marker makes a missing file fail any content comparison with a readable value rather than an
// empty string.
std::string read_file(const std::string& path) { return file_contents(path).value_or("<missing>"); }

bool write_file(const std::string& path, const std::string& bytes) {
  const HANDLE file = CreateFileW(sy::wide_from_gbk(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // A short write counts as failure even when WriteFile itself succeeds.
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(file);
  return ok;
}

void make_dir(const std::string& path) {
  if (!CreateDirectoryW(sy::wide_from_gbk(path).c_str(), nullptr)) ADD_FAILURE() << "cannot create " << path;
}

void write_bytes(const std::string& path, const std::string& bytes) {
  ASSERT_TRUE(write_file(path, bytes)) << "cannot write " << path << ": error " << GetLastError();
}

std::string read_bytes(const std::string& path) {
  std::optional<std::string> bytes = file_contents(path);
  if (!bytes) {
    ADD_FAILURE() << "cannot open " << path << ": error " << GetLastError();
    return "";
  }
  return *bytes;
}

uint64_t write_time_of(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(sy::wide_from_gbk(path).c_str(), GetFileExInfoStandard, &data)) return 0;
  // Packs the FILETIME high and low halves into one 64-bit number; 0 means the attributes could
  // not be read.
  return uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
}

void set_write_time(const std::string& path, uint64_t time) {
  HANDLE file = CreateFileW(sy::wide_from_gbk(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot open " << path;
  FILETIME ft{DWORD(time & 0xFFFFFFFF), DWORD(time >> 32)};
  const BOOL ok = SetFileTime(file, nullptr, nullptr, &ft);
  CloseHandle(file);
  ASSERT_TRUE(ok) << "cannot set the time of " << path;
}

bool file_exists(const std::string& path) {
  return GetFileAttributesW(sy::wide_from_gbk(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace sy_test

namespace sy_test {

void leave_torn_save(const std::string& path, const std::string& old_content, const std::string& new_content) {
  const std::wstring wide = sy::wide_from_gbk(path);
  // Tries each step in turn: step 3 fails, and so does step 4, the first step of putting the old
  // bytes back. It stops at the first step that leaves a journal and content that is neither old
  // nor new.
  for (unsigned step = 1; step < 100; ++step) {
    write_bytes(path, old_content);
    sy::clear_save_faults();
    // A step fails, and so does the first step of putting the old bytes back.
    sy::add_save_fault(step, ERROR_WRITE_FAULT);
    sy::add_save_fault(step + 1, ERROR_WRITE_FAULT);
    std::wstring journal;
    save_whole(wide, new_content, &journal);
    sy::clear_save_faults();
    const std::string now = read_bytes(path);
    if (!journal.empty() && now != old_content && now != new_content) return;
    // Undoes a clean failure, or a full success, before the next step is tried, so each try starts
    // from old_content with no journal.
    sy::repair_killed_save(wide);
  }
  ADD_FAILURE() << "no failing step left " << path << " torn";
}

bool there_once_released(const std::string& path) {
  const std::wstring wide = sy::wide_from_gbk(path);
  const ULONGLONG end = GetTickCount64() + 10000;
  for (;;) {
    // Exclusive open: success means no other handle is left. Not found gives false. A file still
    // refused after 10 seconds counts as present.
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return true;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
    if (GetTickCount64() >= end) return true;
    Sleep(10);  // still held by the ended process's handle
  }
}

DWORD save_whole(const std::wstring& path, std::string_view bytes, std::wstring* journal_path,
                 const sy::kept_copy_teller& tell) {
  // Replaces the whole content without looking at what was read, under
  // read_sharing::others_read_write.
  const sy::update_result saved = sy::update_file(
      path, sy::read_sharing::others_read_write,
      [&](const sy::file_read&) { return sy::new_content{false, bytes, {}}; }, tell);
  // Copied whatever the result, so a caller can check whether a journal was left behind.
  if (journal_path) *journal_path = saved.journal_path;
  return saved.error;
}

}  // namespace sy_test
