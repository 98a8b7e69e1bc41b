#pragma once
// Allocations that fail leave the file untouched: every one is made before
// the file is, and a failed one ends the operation with error 8.

#include <windows.h>

#include <new>
#include <stdexcept>

namespace sy {

template <typename F>
DWORD guarded(F&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (const std::length_error&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace sy
