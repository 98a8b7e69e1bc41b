#include "common/win/disk/journal.h"

#include "common/win/disk/names.h"
#include "common/win/disk/save_steps.h"
#include "common/win/disk/wait.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace sy {

using namespace save_step;

namespace {

// The room name that versions before the identity key gave a journal: a
// fingerprint of the target in its extended-length form, in upper case.
std::wstring earlier_room_name(const file_names& names, const std::wstring& room) {
  std::wstring target = names.target;
  CharUpperBuffW(&target[0], DWORD(target.size()));
  return room + L"\\" + fingerprint_key(target) + JOURNAL_SUFFIX;
}

// Room journals that carry one of this file's keys, then the earlier name.
std::vector<std::wstring> room_candidates(const file_names& names, const journal_places& places) {
  // Only a file of several links keeps its journal where its identity alone
  // finds it; a file ID comes round again once its file is deleted, and a
  // stale journal of another file must not be taken for this one's.
  const bool by_links = names.identity && names.identity->links > 1;
  std::vector<std::wstring> found;
  for (const keyed_name& keyed :
       find_keyed_names(places.room, path_key(names), by_links ? identity_key(names) : L"", JOURNAL_SUFFIX))
    found.push_back(places.room + L"\\" + keyed.name);
  found.push_back(earlier_room_name(names, places.room));
  return found;
}

// Opens a place's journal so that nobody else removes or writes it. A save
// in progress holds it without sharing removal: it is waited for.
DWORD open_journal(const std::wstring& name, file_handle& journal) {
  return wait_while_held([&]() -> DWORD {
    journal.reset(open(name, GENERIC_READ | DELETE, FILE_SHARE_READ, OPEN_EXISTING));
    return journal.valid() ? 0 : GetLastError();
  });
}

// The trailer at the end of the journal; nothing when it has none whole: a
// file that is not a journal of ours.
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

}  // namespace

journal_places journal_places_for(const file_names& names) {
  journal_places places;
  if (!names.identity || names.identity->links <= 1) places.beside = names.target + JOURNAL_SUFFIX;
  const std::wstring room = user_room(JOURNAL_ROOM);
  if (room.empty()) return places;
  places.room = file_api_path(room);
  if (names.identity) places.room_name = places.room + L"\\" + path_key(names) + L"." + identity_key(names) + JOURNAL_SUFFIX;
  return places;
}

DWORD find_journal(const file_names& names, const journal_places& places, std::optional<found_journal>& found) {
  found.reset();
  std::vector<std::wstring> candidates;
  // Beside the file even for one with several links now: it may have had one
  // when it was saved.
  candidates.push_back(names.target + JOURNAL_SUFFIX);
  if (!places.room.empty()) {
    const std::vector<std::wstring> in_room = room_candidates(names, places);
    candidates.insert(candidates.end(), in_room.begin(), in_room.end());
  }
  for (const std::wstring& name : candidates) {
    file_handle journal;
    const DWORD error = open_journal(name, journal);
    // Being written right now: the file is not to be read until that save ends.
    if (error == ERROR_SHARING_VIOLATION) return error;
    // Nothing there; a name the folder cannot hold, or a folder we may not
    // look into, has no journal of ours either.
    if (error != 0) continue;
    std::optional<journal_trailer> trailer = read_trailer(journal.get());
    if (!trailer) {
      // Not ours, and left as it is; but an empty file holds nothing of
      // anyone's, and it is what a save leaves that was killed in the
      // instant between making its journal and marking it to vanish.
      if (size_of(journal.get()) == 0) set_vanish_on_close(journal.get(), true);
      continue;
    }
    found = found_journal{name, std::move(journal), std::move(*trailer)};
    return 0;
  }
  return 0;
}

DWORD write_journal(const std::wstring& name, HANDLE target, uint64_t old_size, const std::string& trailer,
                    const std::string_view* expected, bool& differs, std::vector<char>& buffer, file_handle& journal) {
  journal.reset(open(name, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, CREATE_NEW));
  if (!journal.valid()) return GetLastError();
  DWORD error = set_vanish_on_close(journal.get(), true);
  const bool vanishing = error == 0;
  if (error == 0) error = seek(target, 0);
  for (uint64_t at = 0; error == 0 && !differs && at < old_size; at += buffer.size()) {
    const size_t piece = size_t(std::min<uint64_t>(buffer.size(), old_size - at));
    error = read_exactly(target, buffer.data(), piece);
    differs = error == 0 && expected && std::memcmp(buffer.data(), expected->data() + at, piece) != 0;
    if (error == 0 && !differs) error = write_piece(journal.get(), buffer.data(), piece);
  }
  if (error == 0 && !differs) error = write_piece(journal.get(), trailer.data(), trailer.size());
  if (error == 0 && !differs) error = flush(journal.get());
  // Whole and on disk: from here it outlives us, and the file may be written.
  if (error == 0 && !differs) error = set_vanish_on_close(journal.get(), false);
  if (error != 0 || differs) {
    journal.reset();  // the file was not touched
    if (!vanishing) delete_file(name);
  }
  return error;
}

DWORD judge_file(HANDLE target, HANDLE journal, const journal_trailer& t, judged_as& verdict) {
  const uint64_t size = size_of(target);
  journal_judge judge(t, size);
  if (const DWORD error = seek(target, 0)) return error;
  if (const DWORD error = seek(journal, 0)) return error;
  // Each piece starts on a block, as the judge takes them.
  const size_t piece_size = save_piece();
  std::vector<char> mine(piece_size), old(piece_size);
  for (uint64_t at = 0; judge.size_fits() && at < size; at += piece_size) {
    const size_t piece = size_t(std::min<uint64_t>(piece_size, size - at));
    const size_t old_piece = at >= t.old_size ? 0 : size_t(std::min<uint64_t>(piece, t.old_size - at));
    if (const DWORD error = read_exactly(target, mine.data(), piece)) return error;
    if (const DWORD error = read_exactly(journal, old.data(), old_piece)) return error;
    if (!judge.add(at, {mine.data(), piece}, {old.data(), old_piece})) break;
  }
  switch (judge.verdict()) {
    case journal_verdict::old_content: verdict = judged_as::old_content; break;
    case journal_verdict::new_content: verdict = judged_as::new_content; break;
    case journal_verdict::mixed: verdict = judged_as::mixed; break;
    case journal_verdict::other: verdict = judged_as::other; break;
  }
  return 0;
}

DWORD put_back(HANDLE journal, HANDLE target, uint64_t old_size, std::vector<char>& buffer) {
  if (const DWORD error = seek(journal, 0)) return error;
  if (const DWORD error = seek(target, 0)) return error;
  for (uint64_t at = 0; at < old_size; at += buffer.size()) {
    const size_t piece = size_t(std::min<uint64_t>(buffer.size(), old_size - at));
    if (const DWORD error = read_exactly(journal, buffer.data(), piece)) return error;
    if (const DWORD error = write_piece(target, buffer.data(), piece)) return error;
  }
  if (const DWORD error = cut(target, old_size)) return error;
  return flush(target);
}

std::wstring dated_name(const std::wstring& folder, const std::wstring& file_name, const wchar_t* mark,
                        uint64_t utc) {
  FILETIME when{DWORD(utc), DWORD(utc >> 32)}, local{};
  SYSTEMTIME t{};
  FileTimeToLocalFileTime(&when, &local);
  FileTimeToSystemTime(&local, &t);
  wchar_t stamp[40];
  std::swprintf(stamp, 40, L"-%04u%02u%02u-%02u%02u%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  const std::wstring name = folder + file_name + L"." + mark + stamp;
  std::wstring candidate = name;
  for (int n = 2; n < 1000 && GetFileAttributesW(candidate.c_str()) != INVALID_FILE_ATTRIBUTES; ++n)
    candidate = name + L"-" + std::to_wstring(n);
  return candidate;
}

uint64_t time_now() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return uint64_t(now.dwHighDateTime) << 32 | now.dwLowDateTime;
}

std::wstring copy_base_name(const file_names& names, const std::wstring& folder) {
  // Room for ".存盘前-YYYYMMDD-HHMMSS-NNN" within the 255 characters of a name.
  constexpr size_t LONGEST_BASE = 225;
  const std::wstring name = name_of(names.target);
  return folder == folder_of(names.target) || name.size() <= LONGEST_BASE ? name : path_key(names);
}

std::wstring folder_of(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\') + 1); }

std::wstring name_of(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }


}  // namespace sy
