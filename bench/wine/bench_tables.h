#pragma once
// What the Wine benchmarks share: a clock, the generated code table they
// open, a whole-file write, and the program's text area found from outside.

#include <windows.h>

#include <cstddef>
#include <string>

namespace sy_bench {

// Seconds since an arbitrary start, from the performance counter.
double seconds_now();

// A user code table of at least `size` bytes: a Wubi code of one to four
// letters (a to y), a space, a word of one to four common hanzi (GB2312
// level 1, lead bytes 0xB0 to 0xD6, so every program decodes them alike),
// CR LF. The same bytes on every run.
std::string code_table(size_t size);

// Starts `program` with `arguments` (already quoted where they need it);
// false, with the reason on standard error, when it could not. The caller
// closes both handles of `process`.
bool start_program(const std::string& program, const std::string& arguments, PROCESS_INFORMATION& process);

// Seconds from starting edit.exe on `file` until its message loop first
// waits, which is after the file was loaded and shown; negative on failure.
double open_in_editor(const std::string& editor, const std::string& file);

// Writes `bytes` as the whole file; false when it could not.
bool write_whole(const std::string& path, const std::string& bytes);

// The first visible top-level window of `process` (with a child window of
// `child_class`, when given), or null.
HWND shown_window_of(DWORD process, const char* child_class = nullptr);

// The edit control of the first visible top-level window of `process` that
// has one, or null.
HWND edit_control_of(DWORD process);

}  // namespace sy_bench
