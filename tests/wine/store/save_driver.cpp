// A program that saves one generated table and nothing else, for tests that
// kill it at random moments of the save.
// Usage: sy_save_driver <path> <seed> <size> <event name>
// Sets the named event right before the save begins; its exit code is the
// save's result.
#include "common/win/gbk_text.h"
#include "common/win/safe_save.h"
#include "tests/wine/store/generated_table.h"

#include <windows.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 5) return 87;
  const std::string table = sy_test::generated_table(std::strtoul(argv[2], nullptr, 10),
                                                     std::strtoull(argv[3], nullptr, 10));
  const HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[4]);
  if (ready) SetEvent(ready);
  return static_cast<int>(sy::save_file_safely(sy::wide_from_gbk(argv[1]), table));
}
