#pragma once
// One save of a file's whole content, so that the user always keeps a
// complete copy of either the old or the new content, whatever happens
// meanwhile: a full disk, a killed process, a power cut after the flush,
// another program holding the file open. The programs save through
// update_file (update.h), which settles a killed save and reads first.
//
// An existing file is written in place, through one handle that others may
// read through but not write, behind a journal (journal.h: the old bytes and
// a trailer, beside the file or in the user's room). A new file is written
// under a temporary name beside it and renamed into place.
//
// The file saved is the one the name leads to: a name that is a symbolic
// link, a junction or another reparse point stays a link, and the file it
// leads to gets the new content. An in-place write keeps the file's
// identity, attributes, times, owner, permissions, links and streams.

#include <windows.h>

#include <string>
#include <string_view>

namespace sy {

struct save_outcome {
  // 0, or the system error code of the step that failed; the file then
  // holds its old content (or, with journal_path set, that file does):
  //   ERROR_ACCESS_DENIED (5)      the file is read-only, or a directory
  //   ERROR_PATH_NOT_FOUND (3)     the directory does not exist
  //   ERROR_SHARING_VIOLATION (32) another program writes the file, or reads it
  //                                without letting others write
  //   ERROR_DISK_FULL (112)        no room for the new content or the journal
  //   anything else                a failed read, write or flush
  DWORD error = 0;
  // The file did not hold what was expected: nothing was written (error 0).
  bool changed = false;
  // Not empty when the old content could not be put back after a failed
  // write: it is whole in this journal, and the next repair puts it back.
  std::wstring journal_path;
};

// Writes `bytes` as the whole content of `path` only while it holds exactly
// `expected`, compared through the handle that then writes, in the same pass
// that copies it into the journal: a write of another program after the
// caller read the file is never overwritten unseen.
save_outcome save_if_unchanged(const std::wstring& path, std::string_view bytes, std::string_view expected);

// Creates `path` with `bytes` only while no file of that name exists; when
// one does (made meanwhile by another program), nothing is written and
// `changed` is set.
save_outcome save_if_absent(const std::wstring& path, std::string_view bytes);

}  // namespace sy
