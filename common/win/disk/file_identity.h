#pragma once
// Which file a name means. Every name of one file (another case, an 8.3
// short name at any path length, `..`, the `\\?\` form, a drive letter
// made by subst, a symbolic link) gives the same canonical path; a hard link
// in another folder gives the same identity. What the programs keep about a
// file outside it (the single-instance mark, the recovery copies, the
// journal of a save) is named by these two keys, and found by either:
// the path finds a file that another program replaced by a rename (a new
// identity at the same name), the identity finds a file through any of its
// links (the system cannot list a file's links everywhere: Wine has no
// FindFirstFileNameW).

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sy {

struct file_identity {
  uint32_t volume = 0;  // volume serial number
  uint64_t index = 0;   // file ID on that volume
  uint32_t links = 1;   // hard links (names) the file has
  bool same_file(const file_identity& other) const { return volume == other.volume && index == other.index; }
};

// The identity of an open file; false with the error set when the system
// cannot tell.
bool identity_of(HANDLE file, file_identity& identity);

struct file_names {
  // The file the name leads to, symbolic links followed, in long names, in
  // the form every file call of ours uses (file_api_path). A name that leads
  // to no file (yet): its folder's path so resolved, then its own name.
  std::wstring target;
  // target as the user knows it (display_path), in upper case, as the file
  // system compares names: one spelling for every name of the file.
  std::wstring canonical;
  // The file's identity; nothing when it does not exist or cannot be opened.
  std::optional<file_identity> identity;
};

// Empty target for an empty name.
file_names names_of(const std::wstring& path);

// Sixteen hex digits of a fingerprint of `text`; the same on every run.
std::wstring fingerprint_key(const std::wstring& text);
// fingerprint_key of the canonical path.
std::wstring path_key(const file_names& names);
// "v<volume>i<index>" in hex; empty without an identity.
std::wstring identity_key(const file_names& names);

// The folder for what the programs keep outside a file's own folder:
// <local application data>\朔云中文\<subfolder>, not created here. The
// system's folder: %LOCALAPPDATA% as the system sets it at logon, or, for a
// process started without it, the folder the user's shell records for it in
// the registry. Empty where neither names one.
std::wstring user_room(const wchar_t* subfolder);
// Makes that folder (and its parent) where it is missing.
void make_user_room(const std::wstring& room);

// The files of `folder` named by a key: `<path key>.<anything><suffix>` or,
// when `identity_key` is not empty, `<anything>.<identity key><suffix>`.
// One pattern search each; the system matches short names too, so only a
// long name that carries the key counts.
struct keyed_name {
  std::wstring name;  // in the folder
  bool by_path;       // named by the path key (else by the identity key only)
};
std::vector<keyed_name> find_keyed_names(const std::wstring& folder, const std::wstring& path_key,
                                         const std::wstring& identity_key, const std::wstring& suffix);

}  // namespace sy
