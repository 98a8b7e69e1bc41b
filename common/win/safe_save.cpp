#include "common/win/safe_save.h"

#include "common/hash64.h"
#include "common/save_journal.h"
#include "common/win/save_steps.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <new>
#include <stdexcept>
#include <vector>

namespace sy {

namespace {

using namespace save_step;

static_assert(IO_PIECE % JOURNAL_BLOCK == 0, "a write of ours never ends inside a block");

const wchar_t JOURNAL_SUFFIX[] = L".存盘中";
const wchar_t TEMPORARY_SUFFIX[] = L".写入中";
const wchar_t FAR_FOLDER[] = L"\\朔云中文\\存盘日志\\";

// Writes `bytes` from the start of `file`, a piece a step.
DWORD write_from_start(HANDLE file, std::string_view bytes) {
  if (const DWORD error = seek(file, 0)) return error;
  for (size_t at = 0; at < bytes.size(); at += IO_PIECE) {
    if (const DWORD error = write_piece(file, bytes.data() + at, std::min(IO_PIECE, bytes.size() - at))) return error;
  }
  return 0;
}

// ---- Names and identities.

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

struct save_names {
  std::wstring target;     // links followed, in the form of file_api_path
  std::wstring journal;    // beside the target
  std::wstring temporary;  // beside the target, for a new file
};

// The file a name leads to, through symbolic links, junctions and the like;
// the name itself when it leads to no file (yet).
std::wstring final_path_of(const std::wstring& path) {
  file_handle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return path;
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(file.get(), buffer.data(), DWORD(buffer.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return path;
    if (length < buffer.size()) {
      const std::wstring final_path(buffer.data(), length);
      return final_path.rfind(L"\\\\?\\", 0) == 0 ? final_path : path;
    }
    buffer.resize(length + 1);
  }
}

DWORD names_for(const std::wstring& path, save_names& names) {
  if (path.empty()) return ERROR_INVALID_NAME;
  names.target = final_path_of(file_api_path(path));
  const size_t slash = names.target.find_last_of(L'\\');
  if (slash == std::wstring::npos || slash + 1 == names.target.size()) return ERROR_INVALID_NAME;
  names.journal = names.target + JOURNAL_SUFFIX;
  names.temporary = names.target + TEMPORARY_SUFFIX;
  return 0;
}

// The user's folder for the journals of files whose folder takes no new
// file; empty when the system names no such folder.
std::wstring far_folder() {
  const std::wstring base = local_app_data();
  return base.empty() ? base : file_api_path(base + FAR_FOLDER);
}

// Named by the file's full path (links followed, in upper case), which a
// file replaced by another program keeps.
std::wstring far_journal(const std::wstring& folder, std::wstring target) {
  CharUpperBuffW(&target[0], DWORD(target.size()));
  wchar_t name[24];
  std::swprintf(name, 24, L"%016llx",
                static_cast<unsigned long long>(hash64(reinterpret_cast<const char*>(target.data()),
                                                       target.size() * sizeof(wchar_t))));
  return folder + name + JOURNAL_SUFFIX;
}

// ---- Repair.

// Feeds the file and the journal's old bytes to the judge, piece by piece.
DWORD judge(HANDLE target, HANDLE journal, const journal_trailer& t, journal_verdict& result) {
  const uint64_t size = size_of(target);
  journal_judge judge(t, size);
  if (const DWORD error = seek(target, 0)) return error;
  if (const DWORD error = seek(journal, 0)) return error;
  std::vector<char> mine(IO_PIECE), old(IO_PIECE);
  for (uint64_t at = 0; judge.size_fits() && at < size; at += IO_PIECE) {
    const size_t piece = size_t(std::min<uint64_t>(IO_PIECE, size - at));
    const size_t old_piece = at >= t.old_size ? 0 : size_t(std::min<uint64_t>(piece, t.old_size - at));
    if (const DWORD error = read_exactly(target, mine.data(), piece)) return error;
    if (const DWORD error = read_exactly(journal, old.data(), old_piece)) return error;
    if (!judge.add(at, {mine.data(), piece}, {old.data(), old_piece})) break;
  }
  result = judge.verdict();
  return 0;
}

// Reads the trailer at the end of the journal; nothing when the save that
// made the journal never finished it.
std::optional<journal_trailer> read_trailer(HANDLE journal) {
  const uint64_t size = size_of(journal);
  char end[16];
  if (size < 16 || seek(journal, size - 16) != 0 || read_exactly(journal, end, 16) != 0) return std::nullopt;
  const uint64_t length = trailer_length({end, 16}, size);
  std::string bytes(size_t(length), '\0');
  if (length == 0 || seek(journal, size - length) != 0 || read_exactly(journal, &bytes[0], bytes.size()) != 0)
    return std::nullopt;
  return parse_trailer(bytes, size);
}

// The journal's old bytes back over the file, cut there and flushed.
DWORD put_back(HANDLE journal, HANDLE target, uint64_t old_size, std::vector<char>& buffer) {
  if (const DWORD error = seek(journal, 0)) return error;
  if (const DWORD error = seek(target, 0)) return error;
  for (uint64_t at = 0; at < old_size; at += IO_PIECE) {
    const size_t piece = size_t(std::min<uint64_t>(IO_PIECE, old_size - at));
    if (const DWORD error = read_exactly(journal, buffer.data(), piece)) return error;
    if (const DWORD error = write_piece(target, buffer.data(), piece)) return error;
  }
  if (const DWORD error = cut(target, old_size)) return error;
  return flush(target);
}

// `<file name>.存盘前-YYYYMMDD-HHMMSS` where the journal was, by the time of
// the save; never the name of a file that exists.
std::wstring kept_name(const std::wstring& journal_name, uint64_t saved_at) {
  FILETIME utc{DWORD(saved_at), DWORD(saved_at >> 32)}, local{};
  SYSTEMTIME t{};
  FileTimeToLocalFileTime(&utc, &local);
  FileTimeToSystemTime(&local, &t);
  wchar_t stamp[40];
  std::swprintf(stamp, 40, L".存盘前-%04u%02u%02u-%02u%02u%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  const std::wstring name = journal_name.substr(0, journal_name.size() - std::wcslen(JOURNAL_SUFFIX)) + stamp;
  std::wstring candidate = name;
  for (int n = 2; n < 1000 && GetFileAttributesW(candidate.c_str()) != INVALID_FILE_ATTRIBUTES; ++n)
    candidate = name + L"-" + std::to_wstring(n);
  return candidate;
}

DWORD recover(const save_names& names, const kept_copy_teller& tell) {
  // The journal beside the file, or in the user's folder by its path.
  // Asking for delete access fails while a save of another process holds
  // the journal: the file is being written right now.
  std::wstring journal_name = names.journal;
  const DWORD JOURNAL_ACCESS = GENERIC_READ | DELETE;
  file_handle journal(open(journal_name, JOURNAL_ACCESS, FILE_SHARE_READ, OPEN_EXISTING));
  DWORD error = journal.valid() ? 0 : GetLastError();
  // A name the folder cannot hold, or a folder we may not look into, has no
  // journal of ours beside it either.
  if (error != 0 && error != ERROR_SHARING_VIOLATION) {
    const std::wstring folder = far_folder();
    if (folder.empty() || GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) return 0;
    journal_name = far_journal(folder, names.target);
    journal.reset(open(journal_name, JOURNAL_ACCESS, FILE_SHARE_READ, OPEN_EXISTING));
    error = journal.valid() ? 0 : GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return 0;
  }
  if (error != 0) return error;
  const std::optional<journal_trailer> trailer = read_trailer(journal.get());
  if (!trailer) {
    journal.reset();
    delete_file(journal_name);
    return 0;
  }

  // Held so that nobody else writes while we judge and repair. A read-only
  // file is not ours to write, even where Wine running as root would let us.
  const DWORD attributes = GetFileAttributesW(names.target.c_str());
  const bool read_only = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
  file_handle target(read_only ? INVALID_HANDLE_VALUE
                               : open(names.target, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING));
  const DWORD write_error = target.valid() ? 0 : read_only ? ERROR_ACCESS_DENIED : GetLastError();
  const auto cannot_check = [&](DWORD why) {
    if (tell) tell({display_path(journal_name), display_path(names.target), why});
    return why;
  };
  if (!target.valid() && write_error != ERROR_FILE_NOT_FOUND && write_error != ERROR_PATH_NOT_FOUND) {
    // A file we may only read can still be judged; a repair must wait.
    target.reset(open(names.target, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    if (!target.valid()) return cannot_check(GetLastError());
  }
  const journal_trailer& t = *trailer;
  journal_verdict found = journal_verdict::other;
  file_identity identity;
  if (target.valid() && identity_of(target.get(), identity) && identity == file_identity{t.volume, t.index}) {
    if (const DWORD judge_error = judge(target.get(), journal.get(), t, found)) return cannot_check(judge_error);
  }
  switch (found) {
    case journal_verdict::old_content:
    case journal_verdict::new_content:
      break;
    case journal_verdict::mixed: {
      if (write_error != 0) return cannot_check(write_error);
      std::vector<char> buffer(IO_PIECE);
      if (const DWORD put_error = put_back(journal.get(), target.get(), t.old_size, buffer)) return put_error;
      break;
    }
    case journal_verdict::other: {
      // Another program wrote, shortened, replaced or deleted the file since:
      // its content stays, and the old content becomes a plain file of the
      // user's. Told first; the name it then gets is the record of that.
      const std::wstring copy = kept_name(journal_name, t.saved_at);
      if (tell) tell({display_path(copy), display_path(names.target), 0});
      journal.reset();
      if (const DWORD move_error = move_file(journal_name, copy, 0)) return move_error;
      const file_handle kept(open(copy, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING));
      // Cut short of its trailer; were that step lost, the copy would still
      // hold every old byte, followed by the trailer.
      if (kept.valid()) cut(kept.get(), t.old_size);
      return 0;
    }
  }
  journal.reset();
  delete_file(journal_name);
  return 0;
}

// ---- Saving.

// A file that does not exist yet appears whole or not at all.
DWORD create_by_rename(const save_names& names, std::string_view bytes, DWORD move_flags) {
  file_handle file(open(names.temporary, GENERIC_WRITE, 0, CREATE_ALWAYS));
  if (!file.valid()) return GetLastError();
  DWORD error = write_from_start(file.get(), bytes);
  if (error == 0) error = flush(file.get());
  file.reset();
  if (error == 0) error = move_file(names.temporary, names.target, move_flags);
  if (error != 0) DeleteFileW(names.temporary.c_str());
  return error;
}

// Makes the journal `name`: the old bytes, compared with what the caller
// expects on the way, then the trailer, flushed. On failure, or when the file
// differs, nothing of it is left.
DWORD write_journal(const std::wstring& name, HANDLE target, uint64_t old_size, const std::string& tail,
                    const std::string_view* expected, bool& differs, std::vector<char>& buffer, file_handle& journal) {
  journal.reset(open(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW));
  if (!journal.valid()) return GetLastError();
  DWORD error = seek(target, 0);
  for (uint64_t at = 0; error == 0 && !differs && at < old_size; at += IO_PIECE) {
    const size_t piece = size_t(std::min<uint64_t>(IO_PIECE, old_size - at));
    error = read_exactly(target, buffer.data(), piece);
    differs = error == 0 && expected && std::memcmp(buffer.data(), expected->data() + at, piece) != 0;
    if (error == 0 && !differs) error = write_piece(journal.get(), buffer.data(), piece);
  }
  if (error == 0 && !differs) error = write_piece(journal.get(), tail.data(), tail.size());
  if (error == 0 && !differs) error = flush(journal.get());
  if (error != 0 || differs) {
    journal.reset();  // the file was not touched
    delete_file(name);
  }
  return error;
}

DWORD save(const std::wstring& path, std::string_view bytes, const std::string_view* expected, bool* changed,
           save_failure* detail, const kept_copy_teller& tell) {
  save_names names;
  if (const DWORD error = names_for(path, names)) return error;
  if (const DWORD error = recover(names, tell)) return error;

  // A missing file holds the empty content. One that another program makes
  // meanwhile makes the rename fail: it is read again by a caller that
  // expects a content, and not written over unseen by one that does not.
  const auto create = [&]() -> DWORD {
    if (expected && !expected->empty()) return *changed = true, 0;
    const DWORD error = create_by_rename(names, bytes, 0);
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return error;
    if (expected) return *changed = true, 0;
    return ERROR_SHARING_VIOLATION;  // made and held by another program meanwhile
  };
  // Refuses what Windows refuses (a read-only file, a directory) even where
  // Wine running as root would let it through.
  const DWORD attributes = GetFileAttributesW(names.target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? create() : error;
  }
  if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) return ERROR_ACCESS_DENIED;

  // Others may read the file while we hold it, nobody else may write it.
  file_handle target(open(names.target, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING));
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
  DeleteFileW(names.temporary.c_str());  // what a killed creation of the file left
  file_identity identity;
  if (!identity_of(target.get(), identity)) return GetLastError();
  const uint64_t old_size = size_of(target.get());
  if (expected && old_size != expected->size()) return *changed = true, 0;

  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const std::string tail = trailer_bytes(make_trailer(identity.volume, identity.index, old_size, bytes,
                                                      uint64_t(now.dwHighDateTime) << 32 | now.dwLowDateTime));
  std::vector<char> buffer(IO_PIECE);
  // Beside the file; where its folder takes no new file, or has no room for
  // one, in the user's folder.
  std::wstring journal_name = names.journal;
  file_handle journal;
  bool differs = false;
  DWORD error = write_journal(journal_name, target.get(), old_size, tail, expected, differs, buffer, journal);
  const std::wstring folder = error != 0 ? far_folder() : std::wstring();
  if (!folder.empty()) {
    CreateDirectoryW(folder.substr(0, folder.find_last_of(L'\\', folder.size() - 2)).c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    journal_name = far_journal(folder, names.target);
    error = write_journal(journal_name, target.get(), old_size, tail, expected, differs, buffer, journal);
  }
  if (differs) return *changed = true, 0;
  if (error != 0) return error;

  // In place, through our handle. A shorter content is flushed before the
  // cut, so a file of the new size always holds the whole new content.
  error = write_from_start(target.get(), bytes);
  if (error == 0 && bytes.size() < old_size) error = flush(target.get());
  if (error == 0) error = cut(target.get(), bytes.size());
  if (error == 0) error = flush(target.get());
  if (error != 0 && put_back(journal.get(), target.get(), old_size, buffer) != 0) {
    if (detail) detail->journal_path = display_path(journal_name);  // the next repair puts it back
    return error;
  }
  journal.reset();
  delete_file(journal_name);  // were it left, the next repair would find the file whole and remove it
  return error;
}

// Allocations that fail leave the file untouched: every one is made before
// the file is.
template <typename F>
DWORD guarded(F&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (const std::length_error&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace

DWORD save_file_safely(const std::wstring& path, std::string_view bytes, save_failure* detail,
                       const kept_copy_teller& tell) {
  if (detail) *detail = save_failure{};
  return guarded([&] { return save(path, bytes, nullptr, nullptr, detail, tell); });
}

DWORD save_file_if_unchanged(const std::wstring& path, std::string_view bytes, std::string_view expected,
                             bool& changed, save_failure* detail, const kept_copy_teller& tell) {
  changed = false;
  if (detail) *detail = save_failure{};
  return guarded([&] { return save(path, bytes, &expected, &changed, detail, tell); });
}

DWORD save_file_if_absent(const std::wstring& path, std::string_view bytes, bool& exists) {
  exists = false;
  return guarded([&]() -> DWORD {
    save_names names;
    if (const DWORD error = names_for(path, names)) return error;
    const DWORD error = create_by_rename(names, bytes, 0);
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return error;
    exists = true;
    return 0;
  });
}

DWORD replace_file(const std::wstring& path, std::string_view bytes) {
  return guarded([&]() -> DWORD {
    save_names names;
    if (const DWORD error = names_for(path, names)) return error;
    return create_by_rename(names, bytes, MOVEFILE_REPLACE_EXISTING);
  });
}

DWORD recover_interrupted_save(const std::wstring& path, const kept_copy_teller& tell) {
  return guarded([&]() -> DWORD {
    save_names names;
    if (names_for(path, names) != 0) return 0;  // nothing we could have left there
    return recover(names, tell);
  });
}

}  // namespace sy
