#pragma once
// Settling what a killed save left (journal.h says what a save leaves).
// From any name of the file (file_identity.h): the journal beside it by its
// name, or in the user's room by the file's path or identity.

#include <windows.h>

#include <functional>
#include <string>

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

// Shows the user a kept copy. Called with no handle open on the file or its
// journal, so it may wait for the user: what it was told is checked again
// after it returns. A copy of a changed file gets its name (and so stops
// being a journal) only after the teller returns.
using kept_copy_teller = std::function<void(const kept_copy&)>;

// Settles what a killed save of `path` left: a journal of ours whose file
// the save left half written gets its old content back; a file that holds
// something else keeps it, and the old content becomes a plain file
// (`<name>.存盘前-<date>-<time>`, where the journal was), told through `tell`
// first. Files of that name that are not ours (by what is in them) are left
// as they are. A journal held by a save in progress is waited for, a few
// seconds at most. Cheap when there is nothing to do: a file with no journal
// is only looked at, never opened for writing.
// Returns 0, or the error that kept a needed repair from being made or kept
// us from checking the file (which must then not be read as it is).
DWORD repair_killed_save(const std::wstring& path, const kept_copy_teller& tell = {});

}  // namespace sy
