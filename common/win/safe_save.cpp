#include "common/win/safe_save.h"

#include "common/win/file_io.h"

#include <aclapi.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace sy {

namespace {

// Attributes that a new file can be created with; read-only is refused before
// we get here.
constexpr DWORD KEPT_ATTRIBUTES =
    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// Attributes that a renamed new file would lose or that say the name is not
// the file: such a file is always written in place.
constexpr DWORD IN_PLACE_ATTRIBUTES = FILE_ATTRIBUTE_ENCRYPTED | FILE_ATTRIBUTE_COMPRESSED |
                                      FILE_ATTRIBUTE_SPARSE_FILE | FILE_ATTRIBUTE_REPARSE_POINT;

constexpr DWORD CHUNK = 1 << 20;
// The unit in which the record fingerprints the new content. A killed write
// stops between two of our writes (whole multiples of it), and a power cut
// loses whole pages of it, so every block of what a save left holds either
// the old or the new content.
constexpr uint32_t BLOCK = 4096;
static_assert(CHUNK % BLOCK == 0, "a write of ours never ends inside a block");


// A 64-bit fingerprint of a block, eight bytes a step; each step is a
// bijection of the running value, so blocks of one length that differ in a
// single word always differ.
uint64_t block_print(const char* data, size_t size) {
  uint64_t value = 0xCBF29CE484222325ull ^ size;
  auto step = [&value](uint64_t word) {
    value = (value ^ word) * 0x9E3779B97F4A7C15ull;
    value ^= value >> 29;
  };
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, data + i, 8);
    step(word);
  }
  uint64_t last = 0;
  std::memcpy(&last, data + i, size - i);
  step(last);
  return value;
}

std::vector<uint64_t> block_prints(std::string_view bytes) {
  std::vector<uint64_t> prints;
  prints.reserve(bytes.size() / BLOCK + 1);
  for (size_t at = 0; at < bytes.size(); at += BLOCK)
    prints.push_back(block_print(bytes.data() + at, bytes.size() - at < BLOCK ? bytes.size() - at : BLOCK));
  return prints;
}

bool starts_with(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }



std::wstring upper(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

bool same_name(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

uint32_t name_hash(const std::wstring& key) {
  uint32_t hash = 0x811C9DC5u;
  for (wchar_t c : upper(key)) {
    hash ^= static_cast<uint32_t>(c);
    hash *= 0x01000193u;
  }
  return hash;
}

// ~sy + 8 hex digits + extension: 15 characters whatever the target's name,
// so a path near the length limit keeps its companions close to it too.
std::wstring short_name(uint32_t hash, const wchar_t* extension) {
  wchar_t name[32];
  wsprintfW(name, L"~sy%08lx.%s", static_cast<unsigned long>(hash), extension);
  return name;
}

bool is_companion_name(const wchar_t* name, const wchar_t* extension) {
  const size_t length = std::wcslen(name);
  if (length != 15 || std::wcsncmp(name, L"~sy", 3) != 0 || name[11] != L'.') return false;
  for (int i = 3; i < 11; ++i)
    if (!iswxdigit(name[i])) return false;
  return CompareStringOrdinal(name + 12, 3, extension, 3, TRUE) == CSTR_EQUAL;
}

// Which file it is, whatever name leads to it.
struct file_identity {
  DWORD volume = 0;
  uint64_t index = 0;
  bool operator==(const file_identity& o) const { return volume == o.volume && index == o.index; }
};

bool identity_of(HANDLE file, file_identity& identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return false;
  identity = {info.dwVolumeSerialNumber, uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
  return true;
}

// Where a save of one file keeps its companions.
struct save_names {
  std::wstring target;         // the file itself, links followed; in the form of file_api_path
  std::wstring directory;      // with its final backslash
  std::wstring file_name;
  std::wstring temporary;      // beside the target
  std::wstring far_directory;  // the temporary directory; empty when there is none or it is `directory`
};

// The file a name leads to, through symbolic links, junctions and the like;
// the name itself when it leads to no file (yet).
std::wstring final_path_of(const std::wstring& path) {
  file_handle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return path;
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return path;
    if (length < buffer.size()) {
      const std::wstring final_path(buffer.data(), length);
      return starts_with(final_path, L"\\\\?\\") ? final_path : path;
    }
    buffer.resize(length + 1);
  }
}

DWORD names_for(const std::wstring& path, save_names& names) {
  if (path.empty()) return ERROR_INVALID_NAME;
  names.target = final_path_of(file_api_path(path));
  const size_t slash = names.target.find_last_of(L'\\');
  if (slash == std::wstring::npos || slash + 1 == names.target.size()) return ERROR_INVALID_NAME;
  names.directory = names.target.substr(0, slash + 1);
  names.file_name = names.target.substr(slash + 1);
  names.temporary = names.directory + short_name(name_hash(names.file_name), L"tmp");
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  if (length > 0 && length <= MAX_PATH) {
    std::wstring far_directory = final_path_of(file_api_path(std::wstring(temp, length)));
    if (!far_directory.empty() && far_directory.back() != L'\\') far_directory += L'\\';
    if (!same_name(far_directory, names.directory)) names.far_directory = far_directory;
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

// Reads exactly `size` bytes from the current position; a file that ends
// early is an error.
DWORD read_exactly(HANDLE from, char* data, size_t size) {
  while (size > 0) {
    const DWORD want = static_cast<DWORD>(size < CHUNK ? size : CHUNK);
    DWORD read = 0;
    if (!ReadFile(from, data, want, &read, nullptr)) return GetLastError();
    if (read == 0) return ERROR_HANDLE_EOF;
    data += read;
    size -= read;
  }
  return 0;
}

// Copies `size` bytes from the current position of `from` to that of `to`.
DWORD copy_bytes(HANDLE from, HANDLE to, uint64_t size) {
  std::vector<char> buffer(CHUNK);
  while (size > 0) {
    const DWORD want = static_cast<DWORD>(size < CHUNK ? size : CHUNK);
    if (const DWORD error = read_exactly(from, buffer.data(), want)) return error;
    if (const DWORD error = write_all(to, buffer.data(), want)) return error;
    size -= want;
  }
  return 0;
}

bool file_exists(const std::wstring& name) {
  return !name.empty() && GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The record of one in-place save, beside its copy (same stem, .rec).
enum record_state : uint32_t {
  PREPARING = 1,  // the copy is being made; the target is untouched
  ARMED = 2,      // the copy is complete and flushed; the target may be half written
  DONE = 3,       // the target holds the new content; the copy may go
  KEPT = 4,       // the target holds someone else's content; the copy is the user's
  TOLD = 5,       // ... and the user has been told so
};

constexpr char RECORD_MAGIC[8] = {'~', 's', 'y', 's', 'a', 'v', 'e', '2'};
constexpr size_t STATE_OFFSET = sizeof RECORD_MAGIC;

struct save_record {
  uint32_t state = PREPARING;
  file_identity identity;
  uint64_t old_size = 0;
  uint64_t new_size = 0;
  std::vector<uint64_t> new_prints;  // one per BLOCK of the new content
  std::wstring target;               // as the user knows it
};

template <typename T>
void put(std::string& bytes, const T& value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
bool take(const std::string& bytes, size_t& at, T& value) {
  if (bytes.size() - at < sizeof value) return false;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  at += sizeof value;
  return true;
}

// The record's bytes end in a fingerprint of all but the state, so a record
// cut short by a kill is recognised as such.
std::string record_bytes(const save_record& record) {
  std::string bytes(RECORD_MAGIC, sizeof RECORD_MAGIC);
  put(bytes, record.state);
  put(bytes, record.identity.volume);
  put(bytes, record.identity.index);
  put(bytes, record.old_size);
  put(bytes, record.new_size);
  put(bytes, static_cast<uint64_t>(record.new_prints.size()));
  put(bytes, static_cast<uint32_t>(record.target.size()));
  bytes.append(reinterpret_cast<const char*>(record.target.data()), record.target.size() * sizeof(wchar_t));
  bytes.append(reinterpret_cast<const char*>(record.new_prints.data()), record.new_prints.size() * sizeof(uint64_t));
  std::string checked = bytes;
  std::memset(&checked[STATE_OFFSET], 0, sizeof record.state);
  put(bytes, block_print(checked.data(), checked.size()));
  return bytes;
}

bool parse_record(std::string bytes, save_record& record) {
  if (bytes.size() < sizeof RECORD_MAGIC + 12 || std::memcmp(bytes.data(), RECORD_MAGIC, sizeof RECORD_MAGIC) != 0)
    return false;
  uint64_t check = 0;
  std::memcpy(&check, bytes.data() + bytes.size() - sizeof check, sizeof check);
  bytes.resize(bytes.size() - sizeof check);
  size_t at = sizeof RECORD_MAGIC;
  uint64_t blocks = 0;
  uint32_t chars = 0;
  if (!take(bytes, at, record.state) || !take(bytes, at, record.identity.volume) ||
      !take(bytes, at, record.identity.index) || !take(bytes, at, record.old_size) ||
      !take(bytes, at, record.new_size) || !take(bytes, at, blocks) || !take(bytes, at, chars))
    return false;
  if (blocks != (record.new_size + BLOCK - 1) / BLOCK || chars > 32767 ||
      bytes.size() - at != chars * sizeof(wchar_t) + blocks * sizeof(uint64_t))
    return false;
  record.target.assign(reinterpret_cast<const wchar_t*>(bytes.data() + at), chars);
  at += chars * sizeof(wchar_t);
  record.new_prints.resize(blocks);
  if (blocks) std::memcpy(record.new_prints.data(), bytes.data() + at, blocks * sizeof(uint64_t));
  std::memset(&bytes[STATE_OFFSET], 0, sizeof record.state);
  return block_print(bytes.data(), bytes.size()) == check;
}

bool read_record(const std::wstring& name, save_record& record) {
  file_handle file(CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  uint64_t size = 0;
  if (!file.valid() || size_of(file.get(), size) != 0 || size > (64u << 20)) return false;
  std::string bytes(static_cast<size_t>(size), '\0');
  return read_exactly(file.get(), &bytes[0], bytes.size()) == 0 && parse_record(std::move(bytes), record);
}

DWORD set_state(const std::wstring& name, record_state state) {
  file_handle file(CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return GetLastError();
  const uint32_t value = state;
  if (const DWORD error = seek_to(file.get(), STATE_OFFSET)) return error;
  if (const DWORD error = write_all(file.get(), reinterpret_cast<const char*>(&value), sizeof value)) return error;
  return FlushFileBuffers(file.get()) ? 0 : GetLastError();
}

std::wstring copy_of(const std::wstring& record_name) {
  return record_name.substr(0, record_name.size() - 3) + L"bak";
}

// After a save is complete or known to be needless: first marked done, so a
// copy that cannot be deleted now can never roll anything back later.
void finish_record(const std::wstring& record_name) {
  if (set_state(record_name, DONE) != 0) {
    // Without its record a copy is only a leftover, never a source.
    DeleteFileW(record_name.c_str());
  }
  if (DeleteFileW(copy_of(record_name).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND)
    DeleteFileW(record_name.c_str());
}

// What a file holds compared with a record of an in-place save of it.
enum class found { old_content, new_content, our_mix, other };

// Every block of `target` must hold the old content (compared byte for byte
// with the copy) or the new content (by fingerprint) at its place, and its
// size must lie between the old and the new size.
DWORD compare_with_record(HANDLE target, HANDLE copy, const save_record& record, found& result) {
  result = found::other;
  uint64_t size = 0;
  if (const DWORD error = size_of(target, size)) return error;
  const uint64_t low = record.old_size < record.new_size ? record.old_size : record.new_size;
  const uint64_t high = record.old_size < record.new_size ? record.new_size : record.old_size;
  if (size < low || size > high) return 0;
  if (const DWORD error = seek_to(target, 0)) return error;
  if (const DWORD error = seek_to(copy, 0)) return error;
  std::vector<char> mine(CHUNK), old(CHUNK);
  bool all_old = size == record.old_size, all_new = size == record.new_size;
  for (uint64_t at = 0; at < size;) {
    const size_t piece = static_cast<size_t>(size - at < CHUNK ? size - at : CHUNK);
    if (const DWORD error = read_exactly(target, mine.data(), piece)) return error;
    const size_t old_piece =
        at >= record.old_size ? 0 : static_cast<size_t>(record.old_size - at < piece ? record.old_size - at : piece);
    if (const DWORD error = read_exactly(copy, old.data(), old_piece)) return error;
    for (size_t block = 0; block < piece; block += BLOCK) {
      const size_t length = piece - block < BLOCK ? piece - block : BLOCK;
      const uint64_t start = at + block, end = start + length;
      const bool is_old = end <= record.old_size && std::memcmp(mine.data() + block, old.data() + block, length) == 0;
      const uint64_t index = start / BLOCK;
      const bool is_new = end <= record.new_size && (length == BLOCK || end == record.new_size) &&
                          block_print(mine.data() + block, length) == record.new_prints[index];
      if (!is_old && !is_new) return 0;
      all_old = all_old && is_old;
      all_new = all_new && is_new;
    }
    at += piece;
  }
  result = all_new ? found::new_content : all_old ? found::old_content : found::our_mix;
  return 0;
}

// Writes the old content from `copy` over the target, cuts it there and
// flushes it.
DWORD restore_from(HANDLE copy, uint64_t size, HANDLE target) {
  if (const DWORD error = seek_to(copy, 0)) return error;
  if (const DWORD error = seek_to(target, 0)) return error;
  if (const DWORD error = copy_bytes(copy, target, size)) return error;
  if (!SetEndOfFile(target) || !FlushFileBuffers(target)) return GetLastError();
  return 0;
}

// The target as the repair sees it: open for reading and, where it may be,
// writing (nobody else writing meanwhile); or the error that kept it shut.
struct target_view {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool writable = false;
  DWORD open_error = 0;
  file_identity identity;
};

// Deals with one record whose file is the target, by identity or by name.
DWORD settle_record(const std::wstring& record_name, const save_record& record, const target_view& target,
                    save_failure* detail) {
  const std::wstring copy_name = copy_of(record_name);
  auto keep = [&](DWORD read_error) {
    if (detail) detail->kept.push_back({display_path(copy_name), record.target, read_error});
  };
  switch (record.state) {
    case PREPARING:  // killed before the target was touched
    case DONE:
      finish_record(record_name);
      return 0;
    case KEPT:
    case TOLD:
      if (!file_exists(copy_name)) {
        DeleteFileW(record_name.c_str());  // the user has dealt with it
      } else if (record.state == KEPT) {
        keep(0);
      }
      return 0;
    case ARMED:
      break;
    default:
      return 0;
  }
  file_handle copy(CreateFileW(copy_name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  uint64_t copy_size = 0;
  if (!copy.valid()) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) DeleteFileW(record_name.c_str());  // nothing left to offer
    return 0;
  }
  const bool copy_whole = size_of(copy.get(), copy_size) == 0 && copy_size == record.old_size;
  found what = found::other;
  if (target.handle == INVALID_HANDLE_VALUE) {
    if (target.open_error != ERROR_FILE_NOT_FOUND && target.open_error != ERROR_PATH_NOT_FOUND) {
      // We cannot tell what the file holds: it must not be read as it is.
      keep(target.open_error);
      if (detail) detail->backup_path = display_path(copy_name);
      return target.open_error;
    }
  } else if (target.identity == record.identity && copy_whole) {
    if (const DWORD error = compare_with_record(target.handle, copy.get(), record, what)) {
      keep(error);
      if (detail) detail->backup_path = display_path(copy_name);
      return error;
    }
  }
  switch (what) {
    case found::old_content:
    case found::new_content:
      copy.reset();
      finish_record(record_name);
      return 0;
    case found::our_mix:
      if (!target.writable) {
        keep(ERROR_ACCESS_DENIED);
        if (detail) detail->backup_path = display_path(copy_name);
        return ERROR_ACCESS_DENIED;
      }
      if (const DWORD error = restore_from(copy.get(), record.old_size, target.handle)) {
        if (detail) detail->backup_path = display_path(copy_name);
        return error;
      }
      copy.reset();
      finish_record(record_name);
      return 0;
    case found::other:
      // Another program wrote the file since (or replaced it, or deleted
      // it): its content stays, and the copy is the user's to look at.
      set_state(record_name, KEPT);
      keep(0);
      return 0;
  }
  return 0;
}

// Copies made by earlier versions of this routine began with a header of
// their own and had no record; such a copy may be the only whole old content
// of a file, so it is left for the user rather than taken for a leftover.
bool is_earlier_copy(const std::wstring& name) {
  static const char EARLIER_MAGIC[8] = {'~', 's', 'y', 'c', 'o', 'p', 'y', '1'};
  file_handle file(CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  char head[sizeof EARLIER_MAGIC];
  DWORD read = 0;
  return file.valid() && ReadFile(file.get(), head, sizeof head, &read, nullptr) && read == sizeof head &&
         std::memcmp(head, EARLIER_MAGIC, sizeof head) == 0;
}

// Removes what killed saves left behind, repairing the target first where
// one of ours left it half written. Leftovers are found by the target's
// identity, so any name of the file finds them, and by its name, so a file
// replaced since still finds the copy of its old content.
DWORD settle_leftovers(const save_names& names, const target_view& target, save_failure* detail) {
  // A temporary file never holds the only copy: the target is whole until
  // the rename, which happens at once.
  if (file_exists(names.temporary)) DeleteFileW(names.temporary.c_str());
  const std::wstring shown_target = display_path(names.target);
  DWORD first_error = 0;
  for (const std::wstring* directory : {&names.directory, &names.far_directory}) {
    if (directory->empty()) continue;
    std::vector<std::wstring> records, copies;
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((*directory + L"~sy*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      if (is_companion_name(entry.cFileName, L"rec")) records.push_back(*directory + entry.cFileName);
      if (is_companion_name(entry.cFileName, L"bak")) copies.push_back(*directory + entry.cFileName);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    for (const std::wstring& name : records) {
      save_record record;
      if (!read_record(name, record)) continue;  // someone else's, or being written
      const bool ours = (target.handle != INVALID_HANDLE_VALUE && record.identity == target.identity) ||
                        same_name(record.target, shown_target);
      if (!ours) continue;
      const DWORD error = settle_record(name, record, target, detail);
      if (first_error == 0) first_error = error;
    }
    // A copy without a record is what a finished save could not delete: its
    // record was marked done and then removed. (A save makes its record
    // before its copy, so no running save's copy is ever without one.)
    for (const std::wstring& name : copies) {
      if (file_exists(name.substr(0, name.size() - 3) + L"rec") || is_earlier_copy(name)) continue;
      DeleteFileW(name.c_str());
    }
  }
  return first_error;
}

// Opens the target to be written: others may read it, nobody else may write.
file_handle open_target(const save_names& names, DWORD extra_access) {
  return file_handle(CreateFileW(names.target.c_str(), GENERIC_READ | GENERIC_WRITE | extra_access, FILE_SHARE_READ,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

target_view view_of(HANDLE handle, bool writable) {
  target_view view;
  view.handle = handle;
  view.writable = writable;
  if (!identity_of(handle, view.identity)) view.identity = {};
  return view;
}

// Refuses what Windows refuses (a read-only file, a directory) even where
// Wine running as root would let it through.
DWORD check_writable(const save_names& names, DWORD& attributes) {
  attributes = GetFileAttributesW(names.target.c_str());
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

// Writes the complete new content to the temporary file, flushed. Without the
// flush a crash after the rename could leave the name pointing at data that
// never reached the disk.
DWORD write_temporary(const save_names& names, std::string_view bytes, DWORD attributes, HANDLE identity_of) {
  file_handle file(CreateFileW(names.temporary.c_str(), GENERIC_WRITE | READ_CONTROL | WRITE_DAC | WRITE_OWNER, 0,
                               nullptr, CREATE_NEW, attributes, nullptr));
  if (!file.valid()) {
    file = file_handle(
        CreateFileW(names.temporary.c_str(), GENERIC_WRITE | READ_CONTROL, 0, nullptr, CREATE_NEW, attributes, nullptr));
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
  if (error != 0) DeleteFileW(names.temporary.c_str());
  return error;
}

bool rename_over(const save_names& names, DWORD flags) {
  return MoveFileExW(names.temporary.c_str(), names.target.c_str(), flags | MOVEFILE_WRITE_THROUGH);
}

// A file that does not exist yet appears whole or not at all.
DWORD create_new(const save_names& names, std::string_view bytes) {
  if (file_exists(names.temporary)) DeleteFileW(names.temporary.c_str());
  if (const DWORD error = write_temporary(names, bytes, FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE)) return error;
  if (!rename_over(names, 0)) {
    const DWORD error = GetLastError();
    DeleteFileW(names.temporary.c_str());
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
  if (attributes & IN_PLACE_ATTRIBUTES) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(target.get(), &info) || info.nNumberOfLinks != 1) return false;
  if (info.dwFileAttributes & IN_PLACE_ATTRIBUTES) return false;
  if (has_named_streams(target.get())) return false;
  DWORD kept = attributes & KEPT_ATTRIBUTES;
  if (kept == 0) kept = FILE_ATTRIBUTE_NORMAL;
  if (write_temporary(names, bytes, kept, target.get()) != 0) return false;
  target.reset();  // our own handle would keep the rename from happening
  if (rename_over(names, MOVEFILE_REPLACE_EXISTING)) return true;
  // Someone opened the file in the moment between: write it in place.
  DeleteFileW(names.temporary.c_str());
  target = open_target(names, 0);
  if (!target.valid()) error = GetLastError();
  return false;
}

// Makes the record (first) and the complete, flushed copy of the old content
// (second) in `directory`, and arms the record. On failure neither is left.
DWORD prepare_copy(const std::wstring& directory, HANDLE target, const save_record& record,
                   std::wstring& record_name) {
  const std::string bytes = record_bytes(record);
  static uint32_t counter = 0;
  file_handle file;
  for (int attempt = 0; attempt < 16 && !file.valid(); ++attempt) {
    const uint32_t stem = name_hash(record.target) ^ (GetCurrentProcessId() * 0x9E3779B1u) ^
                          (GetTickCount() * 0x85EBCA6Bu) ^ (++counter * 0xC2B2AE35u);
    record_name = directory + short_name(stem, L"rec");
    if (file_exists(copy_of(record_name))) continue;
    file.reset(CreateFileW(record_name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() && GetLastError() != ERROR_FILE_EXISTS) return GetLastError();
  }
  if (!file.valid()) return ERROR_FILE_EXISTS;
  DWORD error = write_all(file.get(), bytes.data(), bytes.size());
  if (error == 0 && !FlushFileBuffers(file.get())) error = GetLastError();
  file.reset();
  if (error != 0) {
    DeleteFileW(record_name.c_str());
    return error;
  }
  const std::wstring copy_name = copy_of(record_name);
  file_handle copy(CreateFileW(copy_name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!copy.valid()) error = GetLastError();
  if (error == 0) error = seek_to(target, 0);
  if (error == 0) error = copy_bytes(target, copy.get(), record.old_size);
  if (error == 0 && !FlushFileBuffers(copy.get())) error = GetLastError();
  copy.reset();
  if (error == 0) error = set_state(record_name, ARMED);
  if (error != 0) {
    DeleteFileW(copy_name.c_str());
    DeleteFileW(record_name.c_str());
  }
  return error;
}

// Rewrites the target through our handle, protected by a complete copy of
// its old content and a record of the save.
DWORD write_in_place(const save_names& names, std::string_view bytes, HANDLE target, save_failure* detail) {
  save_record record;
  record.target = display_path(names.target);
  record.new_size = bytes.size();
  record.new_prints = block_prints(bytes);
  if (!identity_of(target, record.identity)) return GetLastError();
  if (const DWORD error = size_of(target, record.old_size)) return error;

  // Beside the file first; where that directory takes no new file (a full
  // disk, a protected directory) the temporary directory holds the copy.
  std::wstring record_name;
  DWORD error = prepare_copy(names.directory, target, record, record_name);
  if (error != 0 && !names.far_directory.empty()) {
    if (prepare_copy(names.far_directory, target, record, record_name) == 0) error = 0;
  }
  if (error != 0) return error;  // the target was not touched

  // A shorter content cuts the file first, so the file is never longer than
  // both contents and each of its blocks holds old or new bytes throughout.
  if (bytes.size() < record.old_size) {
    error = seek_to(target, bytes.size());
    if (error == 0 && !SetEndOfFile(target)) error = GetLastError();
  }
  if (error == 0) error = seek_to(target, 0);
  if (error == 0) error = write_all(target, bytes.data(), bytes.size());
  if (error == 0 && !SetEndOfFile(target)) error = GetLastError();
  if (error == 0 && !FlushFileBuffers(target)) error = GetLastError();
  if (error != 0) {
    const std::wstring copy_name = copy_of(record_name);
    file_handle copy(CreateFileW(copy_name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!copy.valid() || restore_from(copy.get(), record.old_size, target) != 0) {
      // The record stays armed: the next load puts the old content back.
      if (detail) detail->backup_path = display_path(copy_name);
      return error;
    }
  }
  finish_record(record_name);
  return error;
}

// Whether the open file's whole content is `expected`.
DWORD holds_exactly(HANDLE file, std::string_view expected, bool& same) {
  uint64_t size = 0;
  if (const DWORD error = size_of(file, size)) return error;
  same = size == expected.size();
  if (!same) return 0;
  if (const DWORD error = seek_to(file, 0)) return error;
  std::vector<char> buffer(CHUNK);
  for (size_t offset = 0; same && offset < expected.size();) {
    const size_t piece = std::min<size_t>(CHUNK, expected.size() - offset);
    if (const DWORD error = read_exactly(file, buffer.data(), piece)) return error;
    same = expected.compare(offset, piece, buffer.data(), piece) == 0;
    offset += piece;
  }
  return 0;
}

}  // namespace

namespace {

// save_file_safely, and with `expected` set save_file_if_unchanged.
DWORD save(const std::wstring& path, std::string_view bytes, const std::string_view* expected, bool* changed,
           save_failure* detail) {
  if (detail) *detail = save_failure{};
  save_names names;
  if (const DWORD error = names_for(path, names)) return error;

  // A missing file holds the empty content; one that appears meanwhile
  // makes the rename of create_new fail.
  const auto create = [&] {
    if (expected && !expected->empty()) {
      *changed = true;
      return DWORD{0};
    }
    const DWORD error = create_new(names, bytes);
    if (expected && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) {
      *changed = true;
      return DWORD{0};
    }
    return error;
  };

  DWORD attributes = 0;
  if (const DWORD error = check_writable(names, attributes)) {
    return error == ERROR_FILE_NOT_FOUND ? create() : error;
  }

  // With delete access and sharing only reading, the open succeeds only when
  // nobody else has the file open in a way that a rename would trip over;
  // otherwise the in-place way's own open decides, exactly as a plain write.
  // A save that must find the file as the caller last read it never lets
  // go of the handle it looked through (a rename would), so it writes in place.
  file_handle target = expected ? file_handle() : open_target(names, DELETE);
  const bool may_replace = target.valid();
  if (!may_replace) target = open_target(names, 0);
  if (!target.valid()) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? create() : error;  // deleted meanwhile
  }

  // A file that another program deleted while holding it open lives on only
  // until that program closes it: whatever we wrote would go with it.
  // Windows refuses to open such a file; Wine opens it, and tells.
  FILE_STANDARD_INFO standard{};
  if (GetFileInformationByHandleEx(target.get(), FileStandardInfo, &standard, sizeof standard) &&
      standard.DeletePending)
    return ERROR_ACCESS_DENIED;

  if (const DWORD error = settle_leftovers(names, view_of(target.get(), true), detail)) return error;

  // Nobody else can write the file while we hold it, so what we find here is
  // what we replace. True when the caller expects nothing or the file holds
  // what it expects; otherwise `error` says why it could not be read, or
  // *changed is set.
  const auto still_expected = [&](DWORD& error) {
    error = 0;
    if (!expected) return true;
    bool same = false;
    error = holds_exactly(target.get(), *expected, same);
    if (error == 0 && !same) *changed = true;
    return error == 0 && same;
  };
  DWORD error = 0;
  if (!still_expected(error)) return error;

  if (may_replace) {
    if (try_replace(names, bytes, attributes, target, error)) return 0;
    if (error != 0) return error;
  }
  return write_in_place(names, bytes, target.get(), detail);
}

}  // namespace

DWORD save_file_safely(const std::wstring& path, std::string_view bytes, save_failure* detail) {
  return save(path, bytes, nullptr, nullptr, detail);
}

DWORD save_file_if_unchanged(const std::wstring& path, std::string_view bytes, std::string_view expected,
                             bool& changed, save_failure* detail) {
  changed = false;
  return save(path, bytes, &expected, &changed, detail);
}

DWORD save_file_if_absent(const std::wstring& path, std::string_view bytes, bool& exists) {
  exists = false;
  save_names names;
  if (const DWORD error = names_for(path, names)) return error;
  const DWORD error = create_new(names, bytes);
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
    exists = true;
    return 0;
  }
  return error;
}

DWORD replace_file(const std::wstring& path, std::string_view bytes) {
  save_names names;
  if (const DWORD error = names_for(path, names)) return error;
  if (file_exists(names.temporary)) DeleteFileW(names.temporary.c_str());
  if (const DWORD error = write_temporary(names, bytes, FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE)) return error;
  if (!rename_over(names, MOVEFILE_REPLACE_EXISTING)) {
    const DWORD error = GetLastError();
    DeleteFileW(names.temporary.c_str());
    return error;
  }
  return 0;
}

DWORD recover_interrupted_save(const std::wstring& path, save_failure* detail) {
  if (detail) *detail = save_failure{};
  save_names names;
  if (names_for(path, names) != 0) return 0;  // nothing we could have left there
  auto any_leftover = [](const std::wstring& directory) {
    if (directory.empty()) return false;
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((directory + L"~sy*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
  };
  if (!any_leftover(names.directory) && !any_leftover(names.far_directory)) return 0;

  // A read-only file is not ours to write, even where Wine running as root
  // would let us.
  const DWORD attributes = GetFileAttributesW(names.target.c_str());
  const bool read_only = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
  file_handle target = read_only ? file_handle() : open_target(names, 0);
  bool writable = target.valid();
  DWORD open_error = writable ? 0 : read_only ? ERROR_ACCESS_DENIED : GetLastError();
  if (!target.valid() && open_error == ERROR_ACCESS_DENIED) {
    // A file we may only read can still be checked; repairing it waits.
    target.reset(CreateFileW(names.target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (target.valid()) open_error = 0;
  }
  if (target.valid()) {
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
    return settle_leftovers(names, view_of(target.get(), writable), detail);
  }
  // Someone else is writing the file (its own save, perhaps, with its record
  // beside it): nothing of it may be touched now.
  if (open_error != ERROR_FILE_NOT_FOUND && open_error != ERROR_PATH_NOT_FOUND && open_error != ERROR_ACCESS_DENIED)
    return open_error;
  target_view view;
  view.open_error = open_error;
  return settle_leftovers(names, view, detail);
}

void mark_kept_copy_told(const kept_copy& copy) {
  if (copy.read_error != 0) return;  // still to be checked once the file can be read
  const std::wstring api = file_api_path(copy.copy_path);
  const std::wstring record_name = api.substr(0, api.size() - 3) + L"rec";
  save_record record;
  if (read_record(record_name, record) && record.state == KEPT) set_state(record_name, TOLD);
}

}  // namespace sy
