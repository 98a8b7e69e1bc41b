#include "common/win/safe_save.h"

#include <aclapi.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace sy {

namespace {

// Attributes that a new file can be created with; read-only is refused before
// we get here, and compression or encryption cannot be set at creation.
constexpr DWORD KEPT_ATTRIBUTES =
    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

constexpr DWORD CHUNK = 1 << 20;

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
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  void reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// 64-bit FNV-1a: a fingerprint that tells a complete content from a torn one.
class fingerprint {
 public:
  void add(const char* data, size_t size) {
    uint64_t value = value_;
    for (size_t i = 0; i < size; ++i) {
      value ^= static_cast<unsigned char>(data[i]);
      value *= 0x100000001B3ull;
    }
    value_ = value;
  }
  uint64_t value() const { return value_; }

 private:
  uint64_t value_ = 0xCBF29CE484222325ull;
};

uint64_t fingerprint_of(std::string_view bytes) {
  fingerprint print;
  print.add(bytes.data(), bytes.size());
  return print.value();
}

// Names longer than the classic limit need the extended form; the file the
// caller names stays as given, only our own names may grow past it.
std::wstring extended(const std::wstring& full) {
  if (full.size() < MAX_PATH || full.rfind(L"\\\\?\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

DWORD full_path_of(const std::wstring& path, std::wstring& full) {
  if (path.empty()) return ERROR_INVALID_NAME;
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) return GetLastError();
    if (length < buffer.size()) {
      full.assign(buffer.data(), length);
      return 0;
    }
    buffer.resize(length + 1);
  }
}

std::wstring upper(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

bool same_name(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// ~sy + 8 hex digits + extension: 15 characters whatever the target's name,
// so a path near the length limit keeps its companions close to it too.
std::wstring short_name(const std::wstring& key, const wchar_t* extension) {
  uint32_t hash = 0x811C9DC5u;
  for (wchar_t c : upper(key)) {
    hash ^= static_cast<uint32_t>(c);
    hash *= 0x01000193u;
  }
  wchar_t name[32];
  wsprintfW(name, L"~sy%08lx.%s", static_cast<unsigned long>(hash), extension);
  return name;
}

// Where a save of one file keeps its companions.
struct save_names {
  std::wstring target;     // full path
  std::wstring directory;  // with its final backslash
  std::wstring file_name;
  std::wstring temporary;     // beside the target
  std::wstring local_backup;  // beside the target
  std::wstring far_backup;    // in the temporary directory; empty when there is none
};

DWORD names_for(const std::wstring& path, save_names& names) {
  if (const DWORD error = full_path_of(path, names.target)) return error;
  const size_t slash = names.target.find_last_of(L"\\/");
  if (slash == std::wstring::npos || slash + 1 == names.target.size()) return ERROR_INVALID_NAME;
  names.directory = names.target.substr(0, slash + 1);
  names.file_name = names.target.substr(slash + 1);
  names.temporary = names.directory + short_name(names.file_name, L"tmp");
  names.local_backup = names.directory + short_name(names.file_name, L"bak");
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  if (length > 0 && length <= MAX_PATH) {
    std::wstring far_directory(temp, length);
    if (!same_name(far_directory, names.directory)) names.far_backup = far_directory + short_name(names.target, L"bak");
  }
  return 0;
}

DWORD write_all(HANDLE file, const char* data, size_t size) {
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(size < CHUNK ? size : CHUNK);
    DWORD written = 0;
    if (!WriteFile(file, data, chunk, &written, nullptr)) return GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    data += written;
    size -= written;
  }
  return 0;
}

DWORD seek_to(HANDLE file, uint64_t offset) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) ? 0 : GetLastError();
}

DWORD size_of(HANDLE file, uint64_t& size) {
  LARGE_INTEGER value;
  if (!GetFileSizeEx(file, &value)) return GetLastError();
  size = static_cast<uint64_t>(value.QuadPart);
  return 0;
}

// Reads `size` bytes from the current position of `from`, passing them to
// `sink`; a file that ends early is an error.
template <typename Sink>
DWORD stream(HANDLE from, uint64_t size, Sink sink) {
  std::vector<char> buffer(CHUNK);
  while (size > 0) {
    const DWORD want = static_cast<DWORD>(size < CHUNK ? size : CHUNK);
    DWORD read = 0;
    if (!ReadFile(from, buffer.data(), want, &read, nullptr)) return GetLastError();
    if (read == 0) return ERROR_HANDLE_EOF;
    if (const DWORD error = sink(buffer.data(), read)) return error;
    size -= read;
  }
  return 0;
}

DWORD fingerprint_file(HANDLE file, uint64_t size, uint64_t& value) {
  fingerprint print;
  if (const DWORD error = seek_to(file, 0)) return error;
  const DWORD error = stream(file, size, [&](const char* data, DWORD count) -> DWORD {
    print.add(data, count);
    return 0;
  });
  value = print.value();
  return error;
}

// The copy's header: what it belongs to, and fingerprints of the content it
// holds and of the content that was being written when it was made.
constexpr char BACKUP_MAGIC[8] = {'~', 's', 'y', 'c', 'o', 'p', 'y', '1'};

struct backup_header {
  uint64_t old_size = 0;
  uint64_t old_print = 0;
  uint64_t new_size = 0;
  uint64_t new_print = 0;
  std::wstring target;  // full path
};

std::string header_bytes(const backup_header& header) {
  std::string bytes(BACKUP_MAGIC, sizeof BACKUP_MAGIC);
  const uint64_t numbers[4] = {header.old_size, header.old_print, header.new_size, header.new_print};
  bytes.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
  const uint32_t chars = static_cast<uint32_t>(header.target.size());
  bytes.append(reinterpret_cast<const char*>(&chars), sizeof chars);
  bytes.append(reinterpret_cast<const char*>(header.target.data()), chars * sizeof(wchar_t));
  return bytes;
}

// Reads a header from the start of `file`; false when it is none (a copy
// killed before its header was written has only zeros there).
bool read_header(HANDLE file, backup_header& header, uint64_t& data_offset) {
  char fixed[sizeof BACKUP_MAGIC + 4 * sizeof(uint64_t) + sizeof(uint32_t)];
  DWORD read = 0;
  if (seek_to(file, 0) != 0 || !ReadFile(file, fixed, sizeof fixed, &read, nullptr) || read != sizeof fixed) return false;
  if (std::memcmp(fixed, BACKUP_MAGIC, sizeof BACKUP_MAGIC) != 0) return false;
  uint64_t numbers[4];
  std::memcpy(numbers, fixed + sizeof BACKUP_MAGIC, sizeof numbers);
  uint32_t chars = 0;
  std::memcpy(&chars, fixed + sizeof BACKUP_MAGIC + sizeof numbers, sizeof chars);
  if (chars == 0 || chars > 32767) return false;
  std::wstring target(chars, L'\0');
  const DWORD bytes = chars * sizeof(wchar_t);
  if (!ReadFile(file, &target[0], bytes, &read, nullptr) || read != bytes) return false;
  header = {numbers[0], numbers[1], numbers[2], numbers[3], std::move(target)};
  data_offset = sizeof fixed + bytes;
  return true;
}

// Copies the content after the header of `backup` into `target` from its
// start, cuts the target there and flushes it.
DWORD restore_from(HANDLE backup, uint64_t data_offset, uint64_t size, HANDLE target) {
  if (const DWORD error = seek_to(backup, data_offset)) return error;
  if (const DWORD error = seek_to(target, 0)) return error;
  if (const DWORD error = stream(backup, size, [&](const char* data, DWORD count) {
        return write_all(target, data, count);
      }))
    return error;
  if (!SetEndOfFile(target) || !FlushFileBuffers(target)) return GetLastError();
  return 0;
}

// Makes a complete, flushed copy of the open target's content at `name`,
// with its header.
DWORD write_backup(HANDLE target, const std::wstring& name, backup_header& header) {
  file_handle copy(CreateFileW(extended(name).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!copy.valid()) return GetLastError();
  DWORD error = 0;
  {
    const std::string blank(header_bytes(header).size(), '\0');
    fingerprint print;
    error = write_all(copy.get(), blank.data(), blank.size());
    if (error == 0) error = seek_to(target, 0);
    if (error == 0) {
      error = stream(target, header.old_size, [&](const char* data, DWORD count) {
        print.add(data, count);
        return write_all(copy.get(), data, count);
      });
    }
    header.old_print = print.value();
  }
  // The header goes in last: until then the copy is recognisably incomplete.
  if (error == 0 && !FlushFileBuffers(copy.get())) error = GetLastError();
  if (error == 0) error = seek_to(copy.get(), 0);
  if (error == 0) {
    const std::string bytes = header_bytes(header);
    error = write_all(copy.get(), bytes.data(), bytes.size());
  }
  if (error == 0 && !FlushFileBuffers(copy.get())) error = GetLastError();
  copy.reset();
  if (error != 0) DeleteFileW(extended(name).c_str());
  return error;
}

bool file_exists(const std::wstring& name) {
  return !name.empty() && GetFileAttributesW(extended(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A name shared by two files through a collision of the short hash is
// someone else's copy.
bool belongs_to(const backup_header& header, bool local, const save_names& names) {
  if (!local) return same_name(header.target, names.target);
  return same_name(header.target.substr(header.target.find_last_of(L"\\/") + 1), names.file_name);
}

// Deals with one leftover copy of the target; `target` is open for reading
// and writing, and nobody else writes it.
DWORD settle_backup(const std::wstring& name, bool local, const save_names& names, HANDLE target,
                    save_failure* detail) {
  file_handle copy(CreateFileW(extended(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!copy.valid()) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : error;
  }
  backup_header header;
  uint64_t data_offset = 0;
  const bool has_header = read_header(copy.get(), header, data_offset);
  if (has_header) {
    if (!belongs_to(header, local, names)) return 0;
  }
  uint64_t copy_size = 0, print = 0;
  const bool complete = has_header && size_of(copy.get(), copy_size) == 0 &&
                        copy_size == data_offset + header.old_size && seek_to(copy.get(), data_offset) == 0 &&
                        [&] {
                          fingerprint p;
                          const DWORD error = stream(copy.get(), header.old_size, [&](const char* data, DWORD count) {
                            p.add(data, count);
                            return DWORD{0};
                          });
                          print = p.value();
                          return error == 0;
                        }() &&
                        print == header.old_print;
  if (complete) {
    // The target holds the old content, the new one, or a mix of the two.
    uint64_t target_size = 0, target_print = 0;
    DWORD error = size_of(target, target_size);
    if (error == 0) error = fingerprint_file(target, target_size, target_print);
    if (error != 0) return error;
    const bool settled = (target_size == header.new_size && target_print == header.new_print) ||
                         (target_size == header.old_size && target_print == header.old_print);
    if (!settled) {
      error = restore_from(copy.get(), data_offset, header.old_size, target);
      if (error != 0) {
        if (detail) detail->backup_path = name;
        return error;
      }
    }
  }
  // An incomplete copy was being made before the target was touched.
  copy.reset();
  DeleteFileW(extended(name).c_str());
  return 0;
}

// Deletes a leftover copy of this file without looking at the target.
void drop_backup(const std::wstring& name, bool local, const save_names& names) {
  file_handle copy(CreateFileW(extended(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!copy.valid()) return;
  backup_header header;
  uint64_t data_offset = 0;
  if (read_header(copy.get(), header, data_offset) && !belongs_to(header, local, names)) return;
  copy.reset();
  DeleteFileW(extended(name).c_str());
}

// Removes what a killed save left behind, repairing the target first where
// it was half written.
DWORD settle_leftovers(const save_names& names, HANDLE target, save_failure* detail) {
  // A temporary file never holds the only copy: the target is whole until
  // the rename, which happens at once.
  if (file_exists(names.temporary)) DeleteFileW(extended(names.temporary).c_str());
  if (const DWORD error = settle_backup(names.local_backup, true, names, target, detail)) return error;
  if (!names.far_backup.empty()) {
    if (const DWORD error = settle_backup(names.far_backup, false, names, target, detail)) return error;
  }
  return 0;
}

// Opens the target to be written: others may read it, nobody else may write.
file_handle open_target(const save_names& names, DWORD extra_access) {
  return file_handle(CreateFileW(extended(names.target).c_str(), GENERIC_READ | GENERIC_WRITE | extra_access,
                                 FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Refuses what Windows refuses (a read-only file, a directory) even where
// Wine running as root would let it through.
DWORD check_writable(const save_names& names, DWORD& attributes) {
  attributes = GetFileAttributesW(extended(names.target).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError();
  if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) return ERROR_ACCESS_DENIED;
  return 0;
}

bool has_named_streams(HANDLE file) {
  std::vector<char> buffer(64 * 1024);
  if (!GetFileInformationByHandleEx(file, FileStreamInfo, buffer.data(), static_cast<DWORD>(buffer.size()))) {
    // A file system without streams says so by refusing the question.
    const DWORD error = GetLastError();
    return !(error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_CALL_NOT_IMPLEMENTED ||
             error == ERROR_INVALID_FUNCTION || error == ERROR_HANDLE_EOF);
  }
  const auto* info = reinterpret_cast<const FILE_STREAM_INFO*>(buffer.data());
  return info->NextEntryOffset != 0;  // more than the unnamed data stream
}

// True when the DACL is set on the file itself rather than inherited only.
bool has_explicit_permissions(PACL dacl, SECURITY_DESCRIPTOR_CONTROL control) {
  if (control & SE_DACL_PROTECTED) return true;
  if (dacl == nullptr) return true;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) return true;
    if (!(static_cast<ACE_HEADER*>(ace)->AceFlags & INHERITED_ACE)) return true;
  }
  return false;
}

// Gives the new file the old one's owner and explicit permissions; false
// when it cannot, and the file must then be written in place.
bool carry_security(HANDLE from, HANDLE to) {
  PSID old_owner = nullptr, new_owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR old_descriptor = nullptr, new_descriptor = nullptr;
  bool carried = false;
  if (GetSecurityInfo(from, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &old_owner,
                      nullptr, &dacl, nullptr, &old_descriptor) == ERROR_SUCCESS &&
      GetSecurityInfo(to, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &new_owner, nullptr, nullptr, nullptr,
                      &new_descriptor) == ERROR_SUCCESS) {
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(old_descriptor, &control, &revision);
    carried = old_owner && new_owner && EqualSid(old_owner, new_owner);
    if (carried && has_explicit_permissions(dacl, control)) {
      const SECURITY_INFORMATION what =
          DACL_SECURITY_INFORMATION |
          ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
      carried = SetSecurityInfo(to, SE_FILE_OBJECT, what, nullptr, nullptr, dacl, nullptr) == ERROR_SUCCESS;
    }
  }
  if (old_descriptor) LocalFree(old_descriptor);
  if (new_descriptor) LocalFree(new_descriptor);
  return carried;
}

// True when the open file holds exactly `expected`.
bool holds_exactly(HANDLE file, std::string_view expected) {
  uint64_t size = 0;
  if (size_of(file, size) != 0 || size != expected.size() || seek_to(file, 0) != 0) return false;
  size_t at = 0;
  const DWORD error = stream(file, size, [&](const char* data, DWORD count) -> DWORD {
    const bool same = std::memcmp(data, expected.data() + at, count) == 0;
    at += count;
    return same ? 0 : ERROR_INVALID_DATA;
  });
  return error == 0;
}

// Writes the complete new content to the temporary file, flushed. Without the
// flush a crash after the rename could leave the name pointing at data that
// never reached the disk.
DWORD write_temporary(const save_names& names, std::string_view bytes, DWORD attributes, HANDLE identity_of) {
  file_handle file(CreateFileW(extended(names.temporary).c_str(),
                               GENERIC_WRITE | READ_CONTROL | WRITE_DAC | WRITE_OWNER, 0, nullptr, CREATE_NEW,
                               attributes, nullptr));
  if (!file.valid()) {
    file = file_handle(CreateFileW(extended(names.temporary).c_str(), GENERIC_WRITE | READ_CONTROL, 0, nullptr,
                                   CREATE_NEW, attributes, nullptr));
    if (!file.valid()) return GetLastError();
  }
  DWORD error = 0;
  if (identity_of != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!carry_security(identity_of, file.get())) error = ERROR_ACCESS_DENIED;
    if (error == 0 && GetFileInformationByHandle(identity_of, &info))
      SetFileTime(file.get(), &info.ftCreationTime, nullptr, nullptr);
  }
  if (error == 0) error = write_all(file.get(), bytes.data(), bytes.size());
  if (error == 0 && !FlushFileBuffers(file.get())) error = GetLastError();
  file.reset();
  if (error != 0) DeleteFileW(extended(names.temporary).c_str());
  return error;
}

bool rename_over(const save_names& names, DWORD flags) {
  return MoveFileExW(extended(names.temporary).c_str(), extended(names.target).c_str(), flags | MOVEFILE_WRITE_THROUGH);
}

// A file that does not exist yet appears whole or not at all.
DWORD create_new(const save_names& names, std::string_view bytes) {
  if (file_exists(names.temporary)) DeleteFileW(extended(names.temporary).c_str());
  // A copy left by a killed save of a file that was deleted since then is
  // the old content of nothing any more; kept, it would later be taken for
  // the old content of the new file.
  drop_backup(names.local_backup, true, names);
  if (!names.far_backup.empty()) drop_backup(names.far_backup, false, names);
  if (const DWORD error = write_temporary(names, bytes, FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE)) return error;
  if (!rename_over(names, 0)) {
    const DWORD error = GetLastError();
    DeleteFileW(extended(names.temporary).c_str());
    return error;
  }
  return 0;
}

// Replaces the target by a renamed temporary file when that keeps its
// identity. `target` was opened with delete access and no sharing of writes
// or deletes, so nobody else has the file open for writing. True when done;
// otherwise `target` is open again (error 0) for the in-place way.
bool try_replace(const save_names& names, std::string_view bytes, DWORD attributes, file_handle& target,
                 DWORD& error) {
  error = 0;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(target.get(), &info) || info.nNumberOfLinks != 1) return false;
  if (has_named_streams(target.get())) return false;
  DWORD kept = attributes & KEPT_ATTRIBUTES;
  if (kept == 0) kept = FILE_ATTRIBUTE_NORMAL;
  if (write_temporary(names, bytes, kept, target.get()) != 0) return false;
  target.reset();  // our own handle would keep the rename from happening
  if (rename_over(names, MOVEFILE_REPLACE_EXISTING)) return true;
  // Someone opened the file in the moment between: write it in place.
  DeleteFileW(extended(names.temporary).c_str());
  target = open_target(names, 0);
  if (!target.valid()) error = GetLastError();
  return false;
}

// Rewrites the target through our handle, protected by a complete copy of
// its old content.
DWORD write_in_place(const save_names& names, std::string_view bytes, HANDLE target, save_failure* detail) {
  backup_header header;
  header.target = names.target;
  header.new_size = bytes.size();
  header.new_print = fingerprint_of(bytes);
  if (const DWORD error = size_of(target, header.old_size)) return error;

  // Beside the file first; where that directory takes no new file (a full
  // disk, a protected directory) the temporary directory holds the copy.
  std::wstring copy = names.local_backup;
  DWORD error = write_backup(target, copy, header);
  if (error != 0 && !names.far_backup.empty()) {
    copy = names.far_backup;
    if (write_backup(target, copy, header) == 0) error = 0;
  }
  if (error != 0) return error;  // the target was not touched

  error = seek_to(target, 0);
  if (error == 0) error = write_all(target, bytes.data(), bytes.size());
  if (error == 0 && !SetEndOfFile(target)) error = GetLastError();
  if (error == 0 && !FlushFileBuffers(target)) error = GetLastError();
  if (error != 0) {
    file_handle backup(CreateFileW(extended(copy).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    backup_header read_back;
    uint64_t data_offset = 0;
    const bool restored = backup.valid() && read_header(backup.get(), read_back, data_offset) &&
                          restore_from(backup.get(), data_offset, header.old_size, target) == 0;
    backup.reset();
    if (!restored) {
      if (detail) detail->backup_path = copy;
      return error;
    }
  }
  DeleteFileW(extended(copy).c_str());
  return error;
}

}  // namespace

DWORD save_file_safely(const std::wstring& path, std::string_view bytes, save_failure* detail,
                       std::optional<std::string_view> expected) {
  if (detail) detail->backup_path.clear();
  save_names names;
  if (const DWORD error = names_for(path, names)) return error;

  DWORD attributes = 0;
  if (const DWORD error = check_writable(names, attributes)) {
    if (error == ERROR_FILE_NOT_FOUND) return expected ? SAVE_CONTENT_CHANGED : create_new(names, bytes);
    return error;
  }

  // With delete access and sharing only reading, the open succeeds only when
  // nobody else has the file open in a way that a rename would trip over;
  // otherwise the in-place way's own open decides, exactly as a plain write.
  file_handle target = open_target(names, expected ? 0 : DELETE);
  const bool may_replace = target.valid() && !expected;
  if (!target.valid() && !expected) target = open_target(names, 0);
  if (!target.valid()) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return expected ? SAVE_CONTENT_CHANGED : create_new(names, bytes);  // deleted meanwhile
    return error;
  }

  // A file that another program deleted while holding it open lives on only
  // until that program closes it: whatever we wrote would go with it.
  // Windows refuses to open such a file; Wine opens it, and tells.
  FILE_STANDARD_INFO standard{};
  if (GetFileInformationByHandleEx(target.get(), FileStandardInfo, &standard, sizeof standard) &&
      standard.DeletePending)
    return ERROR_ACCESS_DENIED;

  if (const DWORD error = settle_leftovers(names, target.get(), detail)) return error;
  if (expected && !holds_exactly(target.get(), *expected)) return SAVE_CONTENT_CHANGED;

  if (may_replace) {
    DWORD error = 0;
    if (try_replace(names, bytes, attributes, target, error)) return 0;
    if (error != 0) return error;
  }
  return write_in_place(names, bytes, target.get(), detail);
}

DWORD recover_interrupted_save(const std::wstring& path, save_failure* detail) {
  if (detail) detail->backup_path.clear();
  save_names names;
  if (names_for(path, names) != 0) return 0;  // nothing we could have left there
  if (!file_exists(names.temporary) && !file_exists(names.local_backup) && !file_exists(names.far_backup)) return 0;
  file_handle target = open_target(names, 0);
  if (!target.valid()) {
    const DWORD error = GetLastError();
    // No file: nothing half written to repair. A file we may not write
    // cannot have been written by us either.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_ACCESS_DENIED) return 0;
    return error;
  }
  return settle_leftovers(names, target.get(), detail);
}

}  // namespace sy
