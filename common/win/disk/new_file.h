#pragma once
// Files the programs make whole, never over an existing one of that name:
// until the last byte is on disk the file vanishes with its handle, so a
// killed program leaves nothing of it.

#include "common/win/file_io.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace sy {

// Creates the new file `name` (CREATE_NEW) and writes `bytes` into it,
// flushed, still vanishing with `file`. ERROR_FILE_EXISTS when the name is taken.
DWORD write_vanishing_file(const std::wstring& name, std::string_view bytes, file_handle& file);

// Makes a file written by write_vanishing_file outlive its handle.
DWORD keep_file(HANDLE file);

// Writes `bytes` under a new temporary name beside `target` (`<target><suffix>`,
// then `-2`, `-3`, ... while taken) and renames it to `target`, over an
// existing file only with `replace`; `exists` is set when, without it, a
// file of that name was there. A kill leaves the old state, except in the
// instant between the temporary's keeping and its rename, which leaves it
// whole under its temporary name.
DWORD create_whole_file(const std::wstring& target, std::string_view bytes, const wchar_t* suffix, bool replace,
                        bool& exists);

}  // namespace sy
