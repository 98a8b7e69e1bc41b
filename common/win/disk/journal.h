#pragma once
// The journal of a save in place, on disk: where it goes, how it is written,
// found, judged and put back. Its format is common/save_journal.h. Used by
// the save and the repair of this folder only.

#include "common/save_journal.h"
#include "common/win/disk/file_identity.h"
#include "common/win/file_io.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sy {

// Where the journal of one file may be.
struct journal_places {
  std::wstring beside;  // <target>.存盘中; empty for a file with several links, which has no one "beside"
  std::wstring room;    // the room's folder (file_api_path form); empty where the system names none
  std::wstring room_name;  // <room>\<path key>.<identity key>.存盘中; empty without an identity
};
journal_places journal_places_for(const file_names& names);

// A journal of ours that was found, held open so that nobody else removes
// or writes it meanwhile (others may read it).
struct found_journal {
  std::wstring name;
  file_handle handle;
  journal_trailer trailer;
};

// The first journal of ours among the places (beside, then the room by
// either key, then an earlier version's room name): a file there without a
// whole trailer is not ours, and is passed over. A journal held by a save in
// progress is waited for, a few seconds at most. 0 with `found` empty when
// there is none; the error of a journal that could not be opened otherwise.
DWORD find_journal(const file_names& names, const journal_places& places, std::optional<found_journal>& found);

// Makes the journal `name`: the old bytes of `target` (compared with
// `expected` on the way, when given), then the trailer, flushed, and only
// then kept: until that point it vanishes with its handle, so a kill leaves
// nothing. On failure, or when the file differs (`differs`), nothing of it
// is left. `journal` is the open journal on success. A step moves at most
// `buffer`'s size (save_piece()), here and in put_back.
DWORD write_journal(const std::wstring& name, HANDLE target, uint64_t old_size, const std::string& trailer,
                    const std::string_view* expected, bool& differs, std::vector<char>& buffer, file_handle& journal);

enum class judged_as { old_content, new_content, mixed, other };

// The file held open through `target` against the journal.
DWORD judge_file(HANDLE target, HANDLE journal, const journal_trailer& trailer, judged_as& verdict);

// The journal's old bytes back over the file, cut there and flushed.
DWORD put_back(HANDLE journal, HANDLE target, uint64_t old_size, std::vector<char>& buffer);

// `<file name>.<mark>-YYYYMMDD-HHMMSS` at `folder` (with a final backslash)
// for the local time of `utc` (a FILETIME), `-2`, `-3`, ... when taken.
std::wstring dated_name(const std::wstring& folder, const std::wstring& file_name, const wchar_t* mark,
                        uint64_t utc);

uint64_t time_now();

// The name a copy of the file gets in the folder `folder`: its own name,
// or in the user's room, where its name with the copy's mark may not fit,
// the fingerprint of its path.
std::wstring copy_base_name(const file_names& names, const std::wstring& folder);

// The folder part of a path, with its final backslash, and the name after it.
std::wstring folder_of(const std::wstring& path);
std::wstring name_of(const std::wstring& path);

}  // namespace sy
