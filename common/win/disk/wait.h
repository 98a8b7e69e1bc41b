#pragma once
// Waiting for a save in progress: it holds its file and its journal for as
// long as it writes, a second or two for a large table.

#include <windows.h>

namespace sy {

// Runs `attempt` until it returns anything but ERROR_SHARING_VIOLATION, or
// until a few seconds have passed; returns what it returned last.
template <typename F>
DWORD wait_while_held(F&& attempt) {
  constexpr ULONGLONG LONGEST_WAIT_MS = 5000;
  constexpr DWORD POLL_MS = 20;
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    const DWORD error = attempt();
    if (error != ERROR_SHARING_VIOLATION || GetTickCount64() - start >= LONGEST_WAIT_MS) return error;
    Sleep(POLL_MS);
  }
}

}  // namespace sy
