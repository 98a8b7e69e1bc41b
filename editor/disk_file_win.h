#pragma once
// Reading the edited file from disk, and recognising it again at save time.
//
// The input method writes to its user code table while the editor is open
// (a chosen automatic phrase is stored at once), so a save reads the file
// again and merges such a change (editor/core/line_merge.h). A stamp - size,
// last-write time and a hash of the content - tells whether two reads saw
// the same file.

#include <windows.h>

#include <cstdint>
#include <string>

namespace sy {

struct file_stamp {
  uint64_t size = 0;
  uint64_t write_time = 0;    // FILETIME as one number
  uint64_t content_hash = 0;  // a hash of every byte, see disk_file_win.cpp
  bool operator==(const file_stamp& o) const {
    return size == o.size && write_time == o.write_time && content_hash == o.content_hash;
  }
  bool operator!=(const file_stamp& o) const { return !(*this == o); }
};

struct file_contents {
  DWORD error = 0;  // the system's error number of the failing call, 0 on success
  std::string bytes;
  file_stamp stamp;
};

// The whole file, after the repair of what a killed save of it left
// (recover_interrupted_save), whose error is the result's where it could not
// check the file. Other processes may read it meanwhile but not write it,
// so the bytes and the stamp belong together. A file larger than this
// process can hold in memory gives ERROR_NOT_ENOUGH_MEMORY.
file_contents read_whole_file(const std::wstring& path);

// read_whole_file without its first step, the repair: for a caller that has
// just made it (tell_about_kept_copies).
file_contents read_repaired_file(const std::wstring& path);

// The stamp of the file as it is now, read the same way; error as above.
DWORD read_file_stamp(const std::wstring& path, file_stamp& stamp);

}  // namespace sy
