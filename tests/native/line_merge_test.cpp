// The three-way line merge and what the editor keeps of a loaded file.

#include "editor/core/line_merge.h"

#include <gtest/gtest.h>

#include <string>

namespace sy {
namespace {

TEST(MergeBase, KeepsOneFingerprintPerShownLineAndTheTail) {
  const merge_base base = make_merge_base(std::string("a\r\nb\rc\nd\x1A" "after"));
  EXPECT_EQ(base.file_size, 14u);
  EXPECT_EQ(base.lines.size(), 3u);  // "a", "b", "c\nd"
  EXPECT_EQ(base.tail_size, 6u);
  EXPECT_TRUE(make_merge_base("").lines.empty());
  EXPECT_TRUE(make_merge_base("\x1A" "x").lines.empty());
}

TEST(MergeBase, StableFormRoundTripsAndRejectsAnyDamage) {
  const merge_base base = make_merge_base("abc 朔云\r\nxyz\r\n\x1A" "tail");
  const std::string form = merge_base_to_bytes(base);
  const std::optional<merge_base> back = merge_base_from_bytes(form);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, base);

  EXPECT_FALSE(merge_base_from_bytes(""));
  EXPECT_FALSE(merge_base_from_bytes(form.substr(0, form.size() - 1)));
  EXPECT_FALSE(merge_base_from_bytes(form.substr(0, form.size() - 8)));
  EXPECT_FALSE(merge_base_from_bytes(form + std::string(8, '\0')));
  for (size_t at = 0; at < form.size(); ++at) {
    std::string damaged = form;
    damaged[at] = char(damaged[at] ^ 0x01);
    EXPECT_FALSE(merge_base_from_bytes(damaged)) << "flipped a bit of byte " << at;
  }
}

}  // namespace
}  // namespace sy
