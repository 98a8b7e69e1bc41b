#pragma once
// Copies the programs keep for the user beside a file: whole new files that
// never take the name of an existing one.

#include <windows.h>

#include <string>
#include <string_view>

namespace sy {

// Writes `bytes` as a new file `<file name>.<what>-YYYYMMDD-HHMMSS` (local
// time now; `-2`, `-3`, ... after it when taken) beside the file `path`
// leads to, or, where that folder takes no new file, in the user's room
// (user_room(L"存盘日志")). Through the save's steps; a kill while it is
// written leaves nothing of it. 0 with `copy_path` as the user knows it, or
// the error.
DWORD keep_side_copy(const std::wstring& path, std::string_view bytes, const wchar_t* what, std::wstring& copy_path);

// Writes `bytes` as the whole content of a file of the programs' own (the
// editor's recovery copies): a new file beside it, renamed over it, so a
// kill leaves the previous content or the new one. 0, or the system error;
// the file then holds its old content.
DWORD write_own_file(const std::wstring& path, std::string_view bytes);

}  // namespace sy
