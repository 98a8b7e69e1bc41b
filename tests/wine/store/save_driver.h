#pragma once
// What the save driver (save_driver.cpp) and the tests that start it share.
#include "tests/wine/support/files.h"

#include <string>

namespace sy_test {

// The exit code of a driver that a fault ended at its step.
constexpr unsigned KILLED_AT_STEP = 0x5EED;

// The driver's arguments that make it save in SMALL_SAVE_PIECE pieces.
inline std::string small_pieces_argument() { return "--piece " + std::to_string(SMALL_SAVE_PIECE) + " "; }

}  // namespace sy_test
