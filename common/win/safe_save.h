#pragma once
// Saving a file's whole content so that the user always keeps a complete
// copy of either the old or the new content, whatever happens meanwhile: a
// full disk, a killed process, a power cut after the flush, another program
// holding the file open.
//
// An existing file is written in place, through one handle that others may
// read through but not write, behind a journal: a flushed file beside it
// (`<name>.存盘中`) that holds the old bytes followed by a trailer (the
// file's identity, the old and the new size, a fingerprint of each 4 KB
// block of the new content). The journal goes once the new content is
// flushed. Where the folder takes no new file, the journal goes to the
// user's folder (%LOCALAPPDATA%\朔云中文\存盘日志), named by a fingerprint
// of the file's full path. A new file is written to `<name>.写入中` and renamed into place.
//
// The file saved is the one the name leads to: a name that is a symbolic
// link, a junction or another reparse point stays a link, and the file it
// leads to gets the new content. An in-place write keeps the file's
// identity, attributes, times, owner, permissions, links and streams.

#include "common/win/file_io.h"

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace sy {

// The old content of a file that a killed save left and that was not put
// back, because the file holds something that save cannot have left:
// another program wrote, shortened, replaced or deleted it since.
struct kept_copy {
  std::wstring copy_path;    // a plain file holding exactly the old content
  std::wstring target_path;  // the file it was the old content of
  // 0: the file stays as it is, and the copy is the user's.
  // Otherwise the error that kept us from checking the file: the old content
  // is still in the journal (copy_path), and the file must not be read as it
  // is until it can be checked.
  DWORD read_error = 0;
};

// Shows the user a kept copy. A copy of a changed file is named once: it is
// given its name (and so stops being a journal) right after this returns.
using kept_copy_teller = std::function<void(const kept_copy&)>;

// What the caller needs to tell the user after a failed save.
struct save_failure {
  // Not empty when the old content could not be put back after a failed
  // write: it is whole in this journal, and the next open of the file puts
  // it back.
  std::wstring journal_path;
};

// Writes `bytes` as the whole content of `path`; a missing file is created.
// A killed save's journal is settled first (recover_interrupted_save, told
// through `tell`).
//
// Returns 0, or the system error code of the step that failed; the file then
// holds its old content (or, with detail->journal_path set, that file does):
//   ERROR_ACCESS_DENIED (5)      the file is read-only, or a directory
//   ERROR_PATH_NOT_FOUND (3)     the directory does not exist
//   ERROR_SHARING_VIOLATION (32) another program writes the file, or reads it
//                                without letting others write
//   ERROR_DISK_FULL (112)        no room for the new content or the journal
//   anything else                a failed read, write or flush
DWORD save_file_safely(const std::wstring& path, std::string_view bytes, save_failure* detail = nullptr,
                       const kept_copy_teller& tell = {});

// As save_file_safely, but only while the file holds exactly `expected` (a
// missing file holds the empty content). The content is compared through the
// handle that then writes, in the same pass that copies it into the journal,
// so a write of another program after the caller read the file is never
// overwritten unseen. When the file holds something else, nothing is
// written, `changed` is set and the result is 0; read it again and start over.
DWORD save_file_if_unchanged(const std::wstring& path, std::string_view bytes, std::string_view expected,
                             bool& changed, save_failure* detail = nullptr, const kept_copy_teller& tell = {});

// Creates `path` with `bytes` only while no file of that name exists; when
// one does (made meanwhile by another program), nothing is written, `exists`
// is set and the result is 0. For a caller that last saw no file there.
DWORD save_file_if_absent(const std::wstring& path, std::string_view bytes, bool& exists);

// Writes `bytes` as the whole content of a file that only this program
// writes (the editor's recovery copies): a flushed temporary file beside it,
// renamed over it. 0, or the system error; the file then holds its old
// content.
DWORD replace_file(const std::wstring& path, std::string_view bytes);

// Settles what a killed save of `path` left: a journal without its trailer
// goes (the file was not touched yet); a file that the save left half
// written gets its old content back; anything else keeps the old content as
// a plain file beside the file (`<name>.存盘前-<date>-<time>`), told through
// `tell` first. Cheap when there is nothing to do: a file with no journal is
// only looked at, never opened for writing.
// Returns 0, or the error that kept a needed repair from being made or kept
// us from checking the file (which must then not be read as it is).
DWORD recover_interrupted_save(const std::wstring& path, const kept_copy_teller& tell = {});

}  // namespace sy
