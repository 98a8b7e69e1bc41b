#pragma once
// The one way both programs read and change a file they share with the
// input method: settle what a killed save of it left, read it, let the
// program make the new content from what it read, and save that only while
// the file still holds what was read; when another program wrote in
// between, read again and make again, a bounded number of times.
//
// No file is held while the program decides (it may ask the user), nor while
// `tell` shows a kept copy: others may read and write meanwhile. A file held
// by a save in progress (its journal, or the file itself) is waited for, a
// few seconds at most.

#include "common/win/disk/repair.h"

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace sy {

enum class read_sharing {
  others_read,        // nobody writes while we read: the bytes are one state of the file
  others_read_write,  // never in another program's way (the input method keeps its files open)
};

struct file_read {
  // 0, or why the file could not be read: ERROR_FILE_NOT_FOUND when it does
  // not exist (the folder does), ERROR_NOT_ENOUGH_MEMORY when it does not fit,
  // or the error that kept the repair from checking it (then it must not be
  // read as it is).
  DWORD error = 0;
  std::string bytes;
  bool missing() const { return error == ERROR_FILE_NOT_FOUND; }
};

// Repairs what a killed save of `path` left (repair_killed_save, telling
// through `tell`), then reads the file whole. A directory is refused with
// ERROR_ACCESS_DENIED, as Windows refuses to open one as a file.
file_read repair_then_read(const std::wstring& path, read_sharing sharing, const kept_copy_teller& tell = {});

// Reads a file whole as it is, repairing nothing: for the programs' own
// files, which no save of theirs writes in place.
file_read read_as_is(const std::wstring& path);

// What the program makes of the file as it read it.
struct new_content {
  bool cancel = false;  // the program (its user) decided not to write: nothing is
  // What to write, in the program's own memory, which must stay as it is
  // until `make` is called again or update_file returns: a large table is not
  // copied once more (under Wine, memory touched for the first time costs
  // far more than the copy itself).
  std::string_view bytes;
  // A copy the program kept of what it read (keep_side_copy): removed when the
  // file changed before the write, as the next try keeps a newer one.
  std::wstring side_copy;
};

// Called with the file as read: missing() for a file that does not exist,
// which the save then creates only while it still does not.
using content_maker = std::function<new_content(const file_read& now)>;

struct update_result {
  enum class step { none, read, write };
  step failed = step::none;
  DWORD error = 0;       // the failed step's system error
  bool written = false;  // the new content is in the file
  // Another program changed the file before every write we tried: nothing
  // was written (error is ERROR_SHARING_VIOLATION).
  bool kept_changing = false;
  // A write that failed and whose old content could not be put back: that
  // content is whole in this journal, and the next repair puts it back.
  std::wstring journal_path;
};

// Reads (repair_then_read), makes (`make`), saves; up to `attempts` times
// while another program writes in between. Other read errors than a missing
// file end it before `make` is called.
update_result update_file(const std::wstring& path, read_sharing sharing, const content_maker& make,
                          const kept_copy_teller& tell = {}, int attempts = 5);

}  // namespace sy
