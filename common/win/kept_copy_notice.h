#pragma once
// Telling the user, before a program reads or saves a file, about the old
// content that a killed save left and that was not put back because another
// program has written the file since.

#include "common/win/disk/repair.h"

#include <windows.h>

namespace sy {

// A teller that shows one box, owned by `owner`, for a kept copy: where it
// is and why the file was not put back. The repair calls it with nothing
// held, so the box may wait for the user as long as it likes.
kept_copy_teller kept_copy_box(HWND owner);

}  // namespace sy
