#pragma once
// What the save driver (save_driver.cpp) and the tests that start it share.
#include "tests/wine/support/files.h"

namespace sy_test {

// The exit code of a driver that a fault ended at its step.
constexpr unsigned KILLED_AT_STEP = 0x5EED;

}  // namespace sy_test
