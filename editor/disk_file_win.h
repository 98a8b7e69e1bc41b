#pragma once
// Reading the edited file from disk.
//
// The input method writes to its user code table while the editor is open
// (a chosen automatic phrase is stored at once), so a save reads the file
// again and merges such a change (editor/core/line_merge.h).

#include <windows.h>

#include <string>

namespace sy {

struct file_contents {
  DWORD error = 0;  // the system's error number of the failing call, 0 on success
  std::string bytes;
};

// The whole file, after the repair of what a killed save of it left
// (recover_interrupted_save), whose error is the result's where it could not
// check the file. Other processes may read it meanwhile but not write it,
// so the bytes are one state of the file. A file larger than this process
// can hold in memory gives ERROR_NOT_ENOUGH_MEMORY.
file_contents read_whole_file(const std::wstring& path);

// read_whole_file without its first step, the repair: for a caller that has
// just made it (tell_about_kept_copies).
file_contents read_repaired_file(const std::wstring& path);

}  // namespace sy
