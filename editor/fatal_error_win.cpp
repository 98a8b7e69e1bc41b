/*
 * Shows the error number and the failing step in a box, then exits the process with that number.
 */
#include "editor/fatal_error_win.h"

#include <cwchar>

namespace sy {

void fail_with_file_error(HWND owner, DWORD error, const char* where) {
  wchar_t text[160];
  std::swprintf(text, 160, L"Runtime error %lu at %hs", static_cast<unsigned long>(error), where);
  MessageBoxW(owner, text, L"Error", MB_OK);
  ExitProcess(error);
}

}  // namespace sy
