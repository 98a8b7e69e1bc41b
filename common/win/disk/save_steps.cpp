/*
 * Wraps each file operation of a save and its repair as a numbered step, so tests can fail a
 * chosen step or end the process there. Every wrapper except seek and size_of first calls step(),
 * which counts the call and applies any fault set for that count. Tests set faults and the piece
 * size before saving; the programs only read them.
 */
#include "common/win/disk/save_steps.h"

#include "common/save_journal.h"
#include "common/win/file_io.h"

#include <atomic>
#include <vector>

namespace sy {

namespace {

struct fault {
  unsigned step;
  DWORD error;  // 0: end the process
  UINT exit_code;
};
std::vector<fault> g_faults;  // set by tests only, before they save
std::atomic<unsigned> g_steps{0};
std::atomic<size_t> g_piece{IO_PIECE};

static_assert(IO_PIECE % JOURNAL_BLOCK == 0, "a write of ours never ends inside a block");

// False, with the error set, where a test made this step fail.
bool step() {
  // The count is raised before the search, so the first step is 1 and a fault for step 3 fires on
  // the third call; the count runs on across saves until clear_save_faults.
  const unsigned taken = ++g_steps;
  for (const fault& f : g_faults) {
    if (f.step != taken) continue;
    // An error of 0 means the step never returns: the process ends at once with no cleanup, as a
    // kill would.
    if (f.error == 0) TerminateProcess(GetCurrentProcess(), f.exit_code);
    // The fault's error becomes the last error, so each wrapper returns it just as it would a real
    // call's error.
    SetLastError(f.error);
    return false;
  }
  return true;
}

DWORD done_or_error(bool done) { return done ? 0 : GetLastError(); }

}  // namespace

void add_save_fault(unsigned step, DWORD error, UINT exit_code) { g_faults.push_back({step, error, exit_code}); }

void clear_save_faults() {
  g_faults.clear();
  g_steps = 0;
}

unsigned save_steps_taken() { return g_steps; }

bool set_save_piece(size_t bytes) {
  // The piece is kept a whole number of journal blocks, no larger than IO_PIECE; any other size
  // leaves the current piece unchanged.
  if (bytes == 0 || bytes > IO_PIECE || bytes % JOURNAL_BLOCK != 0) return false;
  g_piece = bytes;
  return true;
}

size_t save_piece() { return g_piece; }

namespace save_step {

HANDLE open(const std::wstring& name, DWORD access, DWORD sharing, DWORD disposition) {
  if (!step()) return INVALID_HANDLE_VALUE;
  return CreateFileW(name.c_str(), access, sharing, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

DWORD read_exactly(HANDLE file, char* data, size_t size) {
  if (!step()) return GetLastError();
  size_t done = 0;
  if (const DWORD error = read_up_to(file, data, size, done)) return error;
  // A read that ends early, for example 100 bytes returned of 4096 asked, counts as an error
  // rather than a short result.
  return done == size ? 0 : ERROR_HANDLE_EOF;
}

DWORD write_piece(HANDLE file, const char* data, size_t size) {
  return step() ? write_all(file, data, size) : GetLastError();
}

DWORD flush(HANDLE file) { return done_or_error(step() && FlushFileBuffers(file)); }

DWORD cut(HANDLE file, uint64_t size) {
  if (!step()) return GetLastError();
  // Both calls count as one step, since seek is not counted.
  if (const DWORD error = seek(file, size)) return error;
  return done_or_error(SetEndOfFile(file));
}

DWORD delete_file(const std::wstring& name) { return done_or_error(step() && DeleteFileW(name.c_str())); }

DWORD move_file(const std::wstring& from, const std::wstring& to, DWORD flags) {
  return done_or_error(step() && MoveFileExW(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH));
}

DWORD set_vanish_on_close(HANDLE file, bool vanish) {
  FILE_DISPOSITION_INFO disposition{BOOLEAN(vanish)};
  return done_or_error(step() && SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition));
}

DWORD seek(HANDLE file, uint64_t offset) {
  LARGE_INTEGER at;
  at.QuadPart = LONGLONG(offset);
  return done_or_error(SetFilePointerEx(file, at, nullptr, FILE_BEGIN));
}

uint64_t size_of(HANDLE file) {
  LARGE_INTEGER size{};
  return GetFileSizeEx(file, &size) ? uint64_t(size.QuadPart) : 0;
}

}  // namespace save_step

}  // namespace sy
