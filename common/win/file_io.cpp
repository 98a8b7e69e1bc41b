/*
 * Implements the shared read, write and path helpers. read_to_end sizes its buffer from what
 * remains of the file and then calls read_up_to until a read comes back short. write_all loops
 * over partial writes. The path helpers turn a relative or UNC path into the extended-length form
 * and back. No state is kept between calls.
 */
#include "common/win/file_io.h"

#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

namespace sy {

namespace {

bool starts_with(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

// Room for `size` bytes; false when this process has no block of memory
// that large.
bool make_room(std::string& bytes, size_t size) {
  // Both exceptions become false, so callers report ERROR_NOT_ENOUGH_MEMORY instead of throwing.
  try {
    bytes.resize(size);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

}  // namespace

DWORD read_up_to(HANDLE file, char* data, size_t size, size_t& done) {
  done = 0;
  while (done < size) {
    // ReadFile takes a DWORD count, so each call asks for at most IO_PIECE bytes; 2.5 MB left
    // reads as 1 MB, 1 MB, then 0.5 MB.
    const DWORD want = DWORD(size - done < IO_PIECE ? size - done : IO_PIECE);
    DWORD got = 0;
    if (!ReadFile(file, data + done, want, &got, nullptr)) return GetLastError();
    // A successful read of zero bytes is the end of the file; done then stays below size, which is
    // how callers see the end.
    if (got == 0) break;
    done += got;
  }
  return 0;
}

DWORD read_to_end(HANDLE file, std::string& bytes) {
  size_t filled = bytes.size();
  // One byte more than the size, so that the read which finds the end has
  // room without growing (and copying) a large table.
  LARGE_INTEGER size{};
  LARGE_INTEGER here{};
  // expected stays 0 when the size or position cannot be had, or the position is at or past the
  // end; the loop still reads everything.
  uint64_t expected = 0;
  if (GetFileSizeEx(file, &size) && SetFilePointerEx(file, LARGE_INTEGER{}, &here, FILE_CURRENT) &&
      size.QuadPart > here.QuadPart)
    expected = uint64_t(size.QuadPart - here.QuadPart);
  DWORD error = 0;
  // Refuses sizes where filled plus expected plus one would overflow. Example: a 10-byte file read
  // from its start reserves 11 bytes; read_up_to brings 10, 10 is less than 11, so one pass ends
  // it.
  if (expected >= uint64_t(PTRDIFF_MAX) - filled || !make_room(bytes, filled + size_t(expected) + 1)) {
    error = ERROR_NOT_ENOUGH_MEMORY;
  }
  while (error == 0) {
    // Once the reserved room is full (the file grew, or no size was known), another IO_PIECE is
    // added and reading goes on.
    if (filled == bytes.size() && !make_room(bytes, filled + IO_PIECE)) {
      error = ERROR_NOT_ENOUGH_MEMORY;
      break;
    }
    size_t done = 0;
    error = read_up_to(file, &bytes[filled], bytes.size() - filled, done);
    filled += done;
    if (error == 0 && filled < bytes.size()) break;  // the end of the file
  }
  if (error != 0) {
    std::string().swap(bytes);  // the memory too: the error box needs some
    return error;
  }
  // Drops the spare byte and any unused room.
  bytes.resize(filled);
  return 0;
}

DWORD write_all(HANDLE file, const char* data, size_t size) {
  while (size > 0) {
    const DWORD piece = DWORD(size < IO_PIECE ? size : IO_PIECE);
    DWORD written = 0;
    if (!WriteFile(file, data, piece, &written, nullptr)) return GetLastError();
    // A write that succeeds but moves nothing would loop forever, so it ends as ERROR_WRITE_FAULT.
    if (written == 0) return ERROR_WRITE_FAULT;
    data += written;
    size -= written;
  }
  return 0;
}

DWORD full_path(const std::wstring& path, std::wstring& full) {
  if (path.empty()) return ERROR_INVALID_NAME;
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD length = GetFullPathNameW(path.c_str(), DWORD(buffer.size()), buffer.data(), nullptr);
    if (length == 0) return GetLastError();
    // GetFullPathNameW returns the length without the terminator when the path fits, or the size
    // needed with the terminator when it does not; so a smaller value means done, otherwise the
    // buffer grows and the call is repeated.
    if (length < buffer.size()) {
      full.assign(buffer.data(), length);
      return 0;
    }
    buffer.resize(length + 1);
  }
}

std::wstring file_api_path(const std::wstring& path) {
  if (path.empty() || starts_with(path, L"\\\\?\\") || starts_with(path, L"\\\\.\\")) return path;
  std::wstring full;
  if (full_path(path, full) != 0) return path;
  if (starts_with(full, L"\\\\?\\") || starts_with(full, L"\\\\.\\")) return full;
  // \\server\share\f becomes \\?\UNC\server\share\f: the two leading backslashes give way to the
  // UNC prefix.
  if (starts_with(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::wstring display_path(const std::wstring& path) {
  // The reverse: \\?\UNC\server\share loses its 8-character prefix and gets back two backslashes;
  // \\?\C:\x becomes C:\x.
  if (starts_with(path, L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
  if (starts_with(path, L"\\\\?\\")) return path.substr(4);
  return path;
}

std::wstring local_app_data() {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", buffer.data(), DWORD(buffer.size()));
    // Zero means the variable is not set; longer values use the same length rule as full_path.
    if (length == 0) return {};
    if (length < buffer.size()) {
      std::wstring folder(buffer.data(), length);
      while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
      return folder;
    }
    buffer.resize(length + 1);
  }
}

std::wstring system_error_text(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // When FormatMessageW finds no text, buffer stays null and text stays empty, so the fallback
  // sentence is used.
  std::wstring text(buffer ? buffer : L"", buffer ? length : 0);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  if (text.empty()) text = L"系统没有说明原因。";
  return text + L"（错误号 " + std::to_wstring(error) + L"）";
}

}  // namespace sy
