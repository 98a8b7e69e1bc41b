#pragma once
// Saving a file's whole content so that the user always keeps a complete
// copy of either the old or the new content, whatever happens meanwhile: a
// full disk, a killed process, a power cut after the flush, another program
// holding the file open.
//
// The file saved is the one the name leads to: a name that is a symbolic
// link, a junction or another reparse point stays a link, and the file it
// leads to gets the new content.
//
// Two ways, chosen per save:
// - Replacing: the new content goes to a short-named temporary file beside
//   the file (~sy<hex>.tmp), is flushed, and renamed over it in one step.
//   Used only when that keeps the file's identity: nobody else holds it open,
//   it has a single link, no named streams, is not encrypted, compressed or
//   sparse, and its owner and explicit permissions could be given to the new
//   file.
// - In place: a small record of the save (~sy<hex>.rec) and a complete,
//   flushed copy of the old content (~sy<hex>.bak, exactly the old bytes)
//   are made first, beside the file or in the temporary directory when the
//   file's directory takes no new file. Then the file is rewritten through
//   our own handle and flushed, the record is marked done, and the copy and
//   the record are removed. A failure puts the old content back from the
//   copy.
//
// The record names the file by its identity (volume serial number and file
// ID) and by its path, and fingerprints the old content and each 4 KB block
// of the new content. After a killed save, the next save or load of the file
// (recover_interrupted_save) puts the old content back only over what that
// save provably left: a file of which every block holds either the old or
// the new content at that place. Anything else - a file another program
// wrote since, a file replaced since - stays as it is; the copy is then kept
// for the user and reported (kept_copy) until someone has told the user
// about it (mark_kept_copy_told).
//
// While we write, others may read the file but not write it.

#include "common/win/file_io.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace sy {

// A copy of a file's old content that a killed save left and that was not
// put back, because the file no longer holds what that save left.
struct kept_copy {
  std::wstring copy_path;    // a plain file holding exactly the old content
  std::wstring target_path;  // the file it was the old content of
  // 0: the file was changed since (by another program) and stays as it is.
  // Otherwise the error that kept us from reading the file: the copy stays
  // until the file can be read again and checked.
  DWORD read_error = 0;
};

// What the caller needs to tell the user after a failed save or repair.
struct save_failure {
  // Not empty when the old content could not be put back into the file: it
  // is then complete in this file, which is left for the user.
  std::wstring backup_path;
  // Copies that the user has not been told about yet (see kept_copy).
  std::vector<kept_copy> kept;
};

// Writes `bytes` as the whole content of `path`; a missing file is created.
// The file's attributes, creation time, owner and permissions, its hard links
// and named streams stay as they were.
//
// Returns 0, or the system error code of the step that failed; the file then
// holds its old content (or, with detail->backup_path set, that file does):
//   ERROR_ACCESS_DENIED (5)      the file is read-only, or a directory
//   ERROR_PATH_NOT_FOUND (3)     the directory does not exist
//   ERROR_SHARING_VIOLATION (32) another program writes the file, or reads it
//                                without letting others write
//   ERROR_DISK_FULL (112)        no room for the new content or for the copy
//   anything else                a failed write, flush or rename
// A save succeeds wherever opening the file for writing (sharing reading)
// and writing it would.
DWORD save_file_safely(const std::wstring& path, std::string_view bytes, save_failure* detail = nullptr);

// As save_file_safely, but only while the file holds exactly `expected` (a
// missing file holds the empty content). The content is compared through the
// handle that then writes, which no other program may write while we hold it,
// so a write of another program after the caller read the file is never
// overwritten unseen. Such a save is always made in place: a rename would
// let go of that handle for a moment. When the file holds something else, nothing is written,
// `changed` is set and the result is 0; read it again and start over.
DWORD save_file_if_unchanged(const std::wstring& path, std::string_view bytes, std::string_view expected,
                             bool& changed, save_failure* detail = nullptr);

// Creates `path` with `bytes` only while no file of that name exists; when
// one does (made meanwhile by another program), nothing is written, `exists`
// is set and the result is 0. For a caller that last saw no file there.
DWORD save_file_if_absent(const std::wstring& path, std::string_view bytes, bool& exists);

// Writes `bytes` as the whole content of a file that only this program
// writes (the editor's recovery copies): a flushed temporary file beside it,
// renamed over it. 0, or the system error; the file then holds its old
// content.
DWORD replace_file(const std::wstring& path, std::string_view bytes);

// Finishes what a killed save of `path` left behind: a file that save left
// half written gets its old content back from the copy, and leftovers that
// are no longer needed are removed. Cheap when there is nothing to do.
// Returns 0, or the error that kept a needed repair from being made, or kept
// us from reading the file to tell (the file must then not be read as it is;
// detail->backup_path names the copy). Copies kept for the user are listed
// in detail->kept, whatever is returned.
DWORD recover_interrupted_save(const std::wstring& path, save_failure* detail = nullptr);

// Records that the user was told about a kept copy (the copy itself stays,
// it is the user's now): it is not reported again. A copy kept because the
// file could not be read stays reported until the file can be checked.
void mark_kept_copy_told(const kept_copy& copy);

}  // namespace sy
