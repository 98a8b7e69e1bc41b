// The three-way line merge on any bytes: the base's stable form comes back,
// and where one side did not change anything, the merge is the other side.
// Input: one byte that chooses the user's text, two that split the rest into
// the loaded file, the file now on disk and the user's text.

#include "editor/core/editor_text.h"
#include "editor/core/line_merge.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)sy::merge_base_from_bytes(input);  // any bytes: a base or none, never a crash
  if (size < 3) return 0;
  const unsigned mode = data[0] % 3;
  const std::string_view rest = input.substr(3);
  const size_t a = data[1] * rest.size() / 255;
  const size_t b = a + data[2] * (rest.size() - a) / 255;
  const std::string_view loaded = rest.substr(0, a), disk = rest.substr(a, b - a);
  std::string user(rest.substr(b));

  const sy::merge_base base = sy::make_merge_base(loaded);
  const std::optional<sy::merge_base> back = sy::merge_base_from_bytes(sy::merge_base_to_bytes(base));
  check(back && *back == base);

  const sy::loaded_text shown = sy::text_from_file_bytes(loaded);
  if (mode == 1) user = shown.text;                               // the user changed nothing
  if (mode == 2) user = sy::text_from_file_bytes(disk).text;      // the user made the same changes
  const sy::line_merge_result merged = sy::merge_lines(base, disk, user, shown.tail);

  if (sy::same_as_base(base, disk)) check(merged.bytes == user + shown.tail && merged.conflicts == 0);
  if (mode == 1) {
    check(merged.conflicts == 0);
    check(sy::make_merge_base(merged.bytes).lines == sy::make_merge_base(disk).lines);
  }
  if (mode == 2) {
    check(merged.conflicts == 0);
    check(sy::make_merge_base(merged.bytes).lines == sy::make_merge_base(user).lines);
  }
  return 0;
}
