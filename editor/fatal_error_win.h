#pragma once
// A file that cannot be loaded ends the editor: a box titled "Error" names
// the system's error number and the failing step, and the process exits with
// that number, so a caller (or a script) can tell a missing file (2) from a
// locked one (32).

#include <windows.h>

namespace sy {

// The box is owned by `owner`, which takes no input while it is up: the
// still empty window must offer no command under it.
[[noreturn]] void fail_with_file_error(HWND owner, DWORD error, const char* where);

}  // namespace sy
