#pragma once
// The file operations of a save and of its repair, each one a step that a
// test can end or fail (add_save_fault): so a test reaches every state a
// killed or failing save can leave, one step after another, without timing.
// The programs never set a fault nor the piece; a step then costs one
// comparison.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace sy {

// The `step`th operation counted from here (from 1, across saves and
// repairs) ends the process at once with exit code `exit_code` when `error`
// is 0, or fails with `error`. Each call adds one fault; clear_save_faults
// removes them all and starts the count again.
void add_save_fault(unsigned step, DWORD error, UINT exit_code = 0);
void clear_save_faults();
unsigned save_steps_taken();

// The most bytes one step reads or writes: IO_PIECE, unless a test sets less
// so that a table of some KiB takes as many steps, and reaches the same
// states, as one of some MiB. Refused (false, the piece unchanged) unless a
// whole number of journal blocks, more than none and at most IO_PIECE: a
// save's write then never ends inside a block, which the repair relies on.
// clear_save_faults leaves it: it belongs to the test, not to one save. The
// reading and writing loops of file_io keep IO_PIECE: they are no steps, and
// split no piece of a step, which is never larger.
bool set_save_piece(size_t bytes);
size_t save_piece();

namespace save_step {

// Each returns 0 or the system error, as the call it wraps; open returns
// INVALID_HANDLE_VALUE with the error set.
HANDLE open(const std::wstring& name, DWORD access, DWORD sharing, DWORD disposition);
DWORD read_exactly(HANDLE file, char* data, size_t size);  // ERROR_HANDLE_EOF when the file ends first
DWORD write_piece(HANDLE file, const char* data, size_t size);
DWORD flush(HANDLE file);
DWORD cut(HANDLE file, uint64_t size);  // sets the end of the file there
DWORD delete_file(const std::wstring& name);
DWORD move_file(const std::wstring& from, const std::wstring& to, DWORD flags);  // written through
// While set, the file goes when its last handle closes, also when the
// process is killed: a file of ours that is not whole yet is never left
// behind. The handle needs DELETE access.
DWORD set_vanish_on_close(HANDLE file, bool vanish);

// Not steps: nothing on disk changes.
DWORD seek(HANDLE file, uint64_t offset);
uint64_t size_of(HANDLE file);  // 0 when unknown

}  // namespace save_step

}  // namespace sy
