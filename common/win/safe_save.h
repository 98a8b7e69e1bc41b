#pragma once
// Saving a file's whole content so that the user always keeps a complete
// copy of either the old or the new content, whatever happens meanwhile: a
// full disk, a killed process, a power cut after the flush, another program
// holding the file open.
//
// Two ways, chosen per save:
// - Replacing: the new content goes to a short-named temporary file beside
//   the target (~sy<hex>.tmp), is flushed, and renamed over the target in one
//   step. Used only when that keeps the file's identity: nobody else holds it
//   open, it has a single link and no named streams, and its owner and
//   explicit permissions could be given to the new file.
// - In place: a complete, flushed copy of the old content is made first
//   (~sy<hex>.bak beside the target, or in the temporary directory when the
//   target's directory takes no new file), then the target is rewritten
//   through our own handle and flushed, then the copy is removed. A failure
//   puts the old content back from the copy.
//
// The copy begins with a small header that names the file it belongs to and
// fingerprints both the old and the new content, so that after a killed save
// the next save (or load, see recover_interrupted_save) can tell which of the
// three it finds: an incomplete copy (the target was not touched yet: the copy
// is dropped), a target that holds the complete new content (the copy is
// dropped), or a half-written target (the old content is put back first).
//
// While we write, others may read the target but not write it.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace sy {

// What the caller needs to tell the user after a failed save.
struct save_failure {
  // Not empty when the old content could not be put back into the file: it
  // is then complete in this file, which is left for the user.
  std::wstring backup_path;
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
//
// With `expected`, the save happens only if the file holds exactly those
// bytes, and that is seen through the very handle that then writes, opened
// so that nobody else can write the file meanwhile: no other program's write
// can slip in between the look and the write. Such a save is always made in
// place (closing that handle for a rename would open the gap again). When the
// file holds something else, or is gone, nothing is written and the result is
// SAVE_CONTENT_CHANGED.
DWORD save_file_safely(const std::wstring& path, std::string_view bytes, save_failure* detail = nullptr,
                       std::optional<std::string_view> expected = std::nullopt);

// The file did not hold what the caller expected (an application's own code:
// bit 29 set, never a system error number).
inline constexpr DWORD SAVE_CONTENT_CHANGED = 0x20000001;

// Finishes what a killed save of `path` left behind: a half-written file gets
// its old content back from the copy, and a leftover copy or temporary file
// that is no longer needed is removed. Cheap when there is nothing to do.
// Returns 0, or the error that kept a needed repair from being made (the file
// must then not be read as it is; detail->backup_path names the copy).
DWORD recover_interrupted_save(const std::wstring& path, save_failure* detail = nullptr);

}  // namespace sy
