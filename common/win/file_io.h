#pragma once
// The file and error plumbing that every part of both programs shares: a
// handle that closes itself, the one loop that reads and the one that
// writes, the full form of a path, and the system's words for an error.

#include <windows.h>

#include <cstddef>
#include <string>

namespace sy {

class file_handle {
 public:
  file_handle() = default;
  explicit file_handle(HANDLE handle) : handle_(handle) {}
  file_handle(const file_handle&) = delete;
  file_handle& operator=(const file_handle&) = delete;
  file_handle(file_handle&& other) noexcept : handle_(other.release()) {}
  file_handle& operator=(file_handle&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~file_handle() { reset(); }

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  void reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    if (valid()) CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// The largest piece one call reads or writes: large enough that a 50 MB
// table costs few calls, small enough that no call pins much memory.
constexpr size_t IO_PIECE = size_t(1) << 20;

// Reads from the current position until `size` bytes or the end of the file;
// `done` is how many came. 0, or the system error of the failing call.
DWORD read_up_to(HANDLE file, char* data, size_t size, size_t& done);

// Reads from the current position to the end of the file, appended to
// `bytes`. Reads until the end rather than trusting the size (a device or a
// network share may report none). ERROR_NOT_ENOUGH_MEMORY when the content
// does not fit this process; `bytes` is then emptied, its memory given back.
DWORD read_to_end(HANDLE file, std::string& bytes);

// Writes all of `data` at the current position.
DWORD write_all(HANDLE file, const char* data, size_t size);

// The full path (GetFullPathNameW), any length; 0 or the system error.
DWORD full_path(const std::wstring& path, std::wstring& full);

// The form of a path that every file call of ours uses: the full path in the
// extended-length form (\\?\C:\... or \\?\UNC\...), so a file is reached the
// same way at every length. Device names (\\.\) stay as they are; a path
// that cannot be made full is returned unchanged.
std::wstring file_api_path(const std::wstring& path);

// A path as the user knows it: without the extended-length prefix.
std::wstring display_path(const std::wstring& path);

// The user's local application data folder (%LOCALAPPDATA%, without a
// final backslash), as the system sets it for every process at logon; empty
// where it is not set. Read from the environment: asking the shell for the
// known folder would load the shell's libraries into both programs.
std::wstring local_app_data();

// What the system says about `error`, in its own language and without the
// line end it comes with, followed by the number for a support call:
// "拒绝访问。（错误号 5）". "系统没有说明原因。" stands in for a text the
// system does not have.
std::wstring system_error_text(DWORD error);

}  // namespace sy
