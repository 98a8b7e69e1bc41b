// A program that saves one file and nothing else, for tests that end a save
// at a chosen step (or at a random moment) and look at what it left.
// Usage: sy_save_driver [--side-copy] [--piece <bytes>] <path> <file holding the new content> [<step>:<error>]...
// With --side-copy it keeps the content as the editor's copy beside the file
// instead of saving it. --piece sets the most bytes a step moves, so that a
// small table takes as many steps as a large one (87 for a size the save
// refuses).
// An error of 0 ends the process at that step with KILLED_AT_STEP. The exit
// code is the save's result otherwise.
#include "common/win/gbk_text.h"
#include "common/win/disk/save_steps.h"
#include "common/win/disk/side_copy.h"
#include "tests/wine/store/save_driver.h"

#include <windows.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  bool side_copy = false;
  for (;;) {
    const std::string option = argc > 1 ? argv[1] : "";
    if (option == "--side-copy") {
      side_copy = true;
    } else if (option == "--piece" && argc > 2) {
      char* rest = nullptr;
      const unsigned long bytes = std::strtoul(argv[2], &rest, 10);
      if (*rest != '\0' || !sy::set_save_piece(bytes)) return 87;
      --argc;
      ++argv;
    } else {
      break;
    }
    --argc;
    ++argv;
  }
  if (argc < 3) return 87;
  const std::optional<std::string> bytes = sy_test::file_contents(argv[2]);
  if (!bytes) return 2;
  for (int i = 3; i < argc; ++i) {
    char* rest = nullptr;
    const unsigned long step = std::strtoul(argv[i], &rest, 10);
    if (*rest != ':') return 87;
    sy::add_save_fault(step, std::strtoul(rest + 1, nullptr, 10), sy_test::KILLED_AT_STEP);
  }
  const std::wstring path = sy::wide_from_gbk(argv[1]);
  if (side_copy) {
    std::wstring copy;
    return static_cast<int>(sy::keep_side_copy(path, *bytes, L"另存", copy));
  }
  return static_cast<int>(sy_test::save_whole(path, *bytes));
}
