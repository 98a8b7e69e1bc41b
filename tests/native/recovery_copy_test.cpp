#include "editor/core/recovery_copy.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using sy::recovery_part;

const std::u16string PATH = u"C:\\朔云中文\\SHUOYUN.USR";

// Text with what must come back unit for unit: a raw-byte stand-in, a
// character outside GBK, a surrogate pair, a zero byte's stand-in.
const std::u16string TEXT = {u'a', u'\r', u'\n', 0x6714, 0xDC81, 0xAC00, 0xD83D, 0xDE00, 0xDC00, u'\r', u'\n'};

std::string text_copy() {
  std::string payload;
  sy::append_text_payload(payload, TEXT);
  return sy::make_recovery_copy(recovery_part::text, 42, 133000000000000000ull, PATH, payload);
}

TEST(recovery_copy, a_copy_gives_back_its_header_and_text_exactly) {
  const std::string bytes = text_copy();
  const auto copy = sy::open_recovery_copy(bytes);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->part, recovery_part::text);
  EXPECT_EQ(copy->load_id, 42u);
  EXPECT_EQ(copy->time, 133000000000000000ull);
  EXPECT_EQ(copy->path, PATH);
  EXPECT_EQ(sy::text_from_payload(copy->payload), TEXT);

  // Sealed in place behind the room left for the header, as the editor
  // copies a large text: the same bytes.
  std::string in_place(sy::recovery_header_size(PATH), 'x');
  sy::append_text_payload(in_place, TEXT);
  sy::seal_recovery_copy(in_place, recovery_part::text, 42, 133000000000000000ull, PATH);
  EXPECT_EQ(in_place, bytes);
}

TEST(recovery_copy, the_base_payload_keeps_the_tail_and_the_merge_base_apart) {
  const std::string tails[] = {"", std::string("\x1A\0tail", 6)};
  const std::string bases[] = {"", "base bytes\r\n"};
  for (const std::string& tail : tails) {
    for (const std::string& base : bases) {
      const std::string bytes = sy::make_recovery_copy(recovery_part::base, 7, 1, PATH, sy::base_payload(tail, base));
      const auto copy = sy::open_recovery_copy(bytes);
      ASSERT_TRUE(copy);
      EXPECT_EQ(copy->part, recovery_part::base);
      const auto parts = sy::split_base_payload(copy->payload);
      ASSERT_TRUE(parts);
      EXPECT_EQ(parts->tail, tail);
      EXPECT_EQ(parts->merge_base_bytes, base);
    }
  }
  EXPECT_FALSE(sy::split_base_payload("\x05\0\0\0\0\0\0\0abc"));  // a tail longer than the payload
  EXPECT_FALSE(sy::split_base_payload("abc"));
}

// Whatever happened to a copy, it is refused rather than shown.
TEST(recovery_copy, a_damaged_or_foreign_copy_is_refused) {
  const std::string good = text_copy();
  struct damage_case {
    const char* name;
    std::string bytes;
  };
  auto with = [&good](size_t at, char value) {
    std::string bytes = good;
    bytes[at] = value;
    return bytes;
  };
  std::string huge_path = good;
  for (int i = 32; i < 40; ++i) huge_path[size_t(i)] = '\xFF';  // a path length that would wrap around
  const damage_case cases[] = {
      {"empty", ""},
      {"cut inside the header", good.substr(0, 20)},
      {"cut inside the path", good.substr(0, 60)},
      {"cut by one byte", good.substr(0, good.size() - 1)},
      {"one byte too many", good + "x"},
      {"another version", with(8, char(sy::RECOVERY_FORMAT_VERSION + 1))},
      {"another kind of file", with(0, 'X')},
      {"an unknown part", with(12, 9)},
      {"a changed character of the text", with(good.size() - 3, 'Z')},
      {"a changed character of the path", with(sy::recovery_header_size(PATH) - 2, 'Z')},
      {"a path length beyond the file", huge_path},
  };
  for (const damage_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(sy::open_recovery_copy(c.bytes));
  }
  EXPECT_FALSE(sy::text_from_payload("abc"));  // half a UTF-16 unit
}

TEST(recovery_copy, the_key_is_stable_and_tells_paths_apart) {
  EXPECT_EQ(sy::recovery_key(PATH), sy::recovery_key(PATH));
  EXPECT_EQ(sy::recovery_key(PATH).size(), 16u);
  EXPECT_NE(sy::recovery_key(PATH), sy::recovery_key(u"C:\\朔云中文\\QUICK.MB"));
  EXPECT_NE(sy::recovery_key(u"C:\\A"), sy::recovery_key(u"C:\\B"));
  EXPECT_EQ(sy::recovery_key(u"").find_first_not_of("0123456789abcdef"), std::string::npos);
}

// A copy that an earlier version left is found by its key and read by its
// checksum: a change of either would pass over the user's unsaved edits.
// These bytes are a copy of "ab\r\n" as the first version wrote it.
TEST(recovery_copy, copies_of_earlier_versions_are_still_found_and_read) {
  EXPECT_EQ(sy::recovery_key(PATH), "ea1ed696e28c9ee0");
  const std::string_view earlier_hex =
      "53595245434f560001000000010000002a000000000000000080209bcb82d801"
      "04000000000000000800000000000000f40346d7865769fa43003a005c004100"
      "610062000d000a00";
  std::string earlier;
  for (size_t i = 0; i < earlier_hex.size(); i += 2)
    earlier += char(std::stoi(std::string(earlier_hex.substr(i, 2)), nullptr, 16));

  const auto copy = sy::open_recovery_copy(earlier);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->path, u"C:\\A");
  EXPECT_EQ(sy::text_from_payload(copy->payload), u"ab\r\n");
  std::string payload;
  sy::append_text_payload(payload, u"ab\r\n");
  EXPECT_EQ(sy::make_recovery_copy(recovery_part::text, 42, 133000000000000000ull, u"C:\\A", payload), earlier);
}

}  // namespace
