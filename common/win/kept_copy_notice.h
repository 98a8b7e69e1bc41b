#pragma once
// Telling the user, before a program reads or saves a file, about the old
// content that a killed save left and that was not put back because another
// program has written the file since.

#include "common/win/safe_save.h"

#include <windows.h>

#include <string>

namespace sy {

// A teller that shows one box, owned by `owner`, for a kept copy: where it
// is and why the file was not put back.
kept_copy_teller kept_copy_box(HWND owner);

// Repairs what a killed save of `path` left (recover_interrupted_save),
// telling through kept_copy_box. Returns what the repair returned: 0, or the
// error that kept it from checking the file, which is then not to be read
// (read_ini_file, read_repaired_file).
DWORD tell_about_kept_copies(HWND owner, const std::wstring& path);

}  // namespace sy
