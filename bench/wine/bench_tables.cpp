/*
 * Shared helpers for the Wine benchmarks. Timing reads the performance counter, and open_in_editor
 * uses it with start_program to time a launch until the program first waits for input. code_table
 * builds the same GBK table on every run from a fixed-seed generator, and write_whole stores it.
 * shown_window_of walks the top-level windows to find a process's visible window, which
 * edit_control_of uses to reach its text area.
 */
#include "bench/wine/bench_tables.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace sy_bench {

double seconds_now() {
  // The counter frequency is fixed while the system runs, so it is queried once, on the first
  // call.
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return double(now.QuadPart) / double(frequency.QuadPart);
}

bool start_program(const std::string& program, const std::string& arguments, PROCESS_INFORMATION& process) {
  // CreateProcessA may write into the command-line buffer, so it gets a mutable copy. The program
  // path is quoted as its first token.
  std::string command_line = "\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (CreateProcessA(program.c_str(), &command_line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                     &process)) {
    return true;
  }
  std::fprintf(stderr, "cannot start %s: %lu\n", program.c_str(), GetLastError());
  return false;
}

double open_in_editor(const std::string& editor, const std::string& file) {
  PROCESS_INFORMATION process{};
  const double start = seconds_now();
  if (!start_program(editor, "\"" + file + "\"", process)) return -1;
  // WaitForInputIdle returns 0 once the process waits for input. On a timeout the process is still
  // ended and -1 is returned.
  const bool idle = WaitForInputIdle(process.hProcess, 15 * 60 * 1000) == 0;
  const double seconds = seconds_now() - start;
  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return idle ? seconds : -1;
}

std::string code_table(size_t size) {
  std::string bytes;
  bytes.reserve(size + 64);
  uint32_t seed = 20240601;
  auto next = [&seed](uint32_t n) {
    // Linear congruential step; the low 8 bits are dropped because they repeat with short periods.
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  while (bytes.size() < size) {
    const uint32_t code_length = 1 + next(4), word_length = 1 + next(4);
    for (uint32_t i = 0; i < code_length; ++i) bytes += char('a' + next(25));
    bytes += ' ';
    for (uint32_t i = 0; i < word_length; ++i) {
      // next(0x27) gives 0 to 38, so lead bytes run 0xB0 to 0xD6; trail bytes run 0xA1 to 0xFE.
      bytes += char(0xB0 + next(0xD7 - 0xB0));
      bytes += char(0xA1 + next(0xFE - 0xA1 + 1));
    }
    bytes += "\r\n";
  }
  return bytes;
}

bool write_whole(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  // CloseHandle comes first in the expression, so the handle is closed even when the write failed.
  return CloseHandle(file) && ok && written == bytes.size();
}

namespace {

struct window_search {
  DWORD process;
  const char* child_class;
  HWND window;
};

}  // namespace

HWND shown_window_of(DWORD process, const char* child_class) {
  window_search search{process, child_class, nullptr};
  EnumWindows(
      [](HWND window, LPARAM data) CALLBACK -> BOOL {
        auto* s = reinterpret_cast<window_search*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        // Returning TRUE goes on to the next window; FALSE stops at the first match.
        if (owner != s->process || !IsWindowVisible(window)) return TRUE;
        if (s->child_class && !FindWindowExA(window, nullptr, s->child_class, nullptr)) return TRUE;
        s->window = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.window;
}

HWND edit_control_of(DWORD process) {
  const HWND window = shown_window_of(process, "Edit");
  return window ? FindWindowExA(window, nullptr, "Edit", nullptr) : nullptr;
}

}  // namespace sy_bench
