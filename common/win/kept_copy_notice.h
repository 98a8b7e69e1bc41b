#pragma once
// Telling the user, before a program reads a file, about a copy of the file's
// old content that a killed save left and that was not put back because
// another program has written the file since.

#include <windows.h>

#include <string>

namespace sy {

// Repairs what a killed save of `path` left (recover_interrupted_save) and
// shows one box, owned by `owner`, for each copy kept for the user: where it
// is and why the file was not put back. Each such copy is shown once; a
// copy kept because the file cannot be read is shown until it can be.
// Returns what the repair returned: 0, or the error that kept it from
// checking the file, which is then not to be read (read_ini_file,
// read_repaired_file).
DWORD tell_about_kept_copies(HWND owner, const std::wstring& path);

}  // namespace sy
