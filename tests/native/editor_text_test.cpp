#include "common/hash64.h"
#include "editor/core/editor_text.h"
#include "editor/core/line_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct text_case {
  const char* name;
  std::string file;
  std::string text;
  std::string tail;
};

// Lines of a given length put a CR or CR LF where the block-wise search for
// a lone CR turns from one block to the next.
std::string filler(size_t n) { return std::string(n, 'x'); }

const text_case TEXT_CASES[] = {
    {"last line gains its end", "a\r\nb", "a\r\nb\r\n", ""},
    {"CR LF text stays as it is", "a\r\nb\r\n", "a\r\nb\r\n", ""},
    {"empty lines stay", "\r\n\r\n", "\r\n\r\n", ""},
    {"lone CR becomes CR LF", "a\rb\r\n", "a\r\nb\r\n", ""},
    {"lone CR at the end", "a\r", "a\r\n", ""},
    {"CR CR LF is two line ends", "\r\r\n", "\r\n\r\n", ""},
    {"LF-only file is one line", "a\nb\n", "a\nb\n\r\n", ""},
    {"LF before CR is part of the line", "\n\r", "\n\r\n", ""},
    {"empty file", "", "", ""},
    {"0x1A in the middle cuts the text", "a\r\nb\x1A" "c\r\n\x1A", "a\r\nb\r\n", "\x1A" "c\r\n\x1A"},
    {"0x1A at the start", "\x1A" "abc\r\n", "", "\x1A" "abc\r\n"},
    {"lone CR just before 0x1A", "a\r\x1A\n", "a\r\n", "\x1A\n"},
    {"GBK text keeps its bytes", "汉字\r\n词组", "汉字\r\n词组\r\n", ""},
    {"zero bytes are ordinary bytes", std::string("\0\r\n\0", 4), std::string("\0\r\n\0\r\n", 6), ""},
    {"CR LF across a block edge", filler(31) + "\r\n" + filler(40) + "\r\n", filler(31) + "\r\n" + filler(40) + "\r\n", ""},
    {"lone CR far into the text", filler(70) + "\r" + filler(40) + "\r\n" + filler(10), filler(70) + "\r\n" + filler(40) + "\r\n" + filler(10) + "\r\n", ""},
    {"lone CR as the last byte of a block", filler(31) + "\r" + filler(33), filler(31) + "\r\n" + filler(33) + "\r\n", ""},
    {"lone CRs in a row", filler(40) + "\r\r\r" + filler(40), filler(40) + "\r\n\r\n\r\n" + filler(40) + "\r\n", ""},
};

TEST(editor_text, loading_makes_every_line_end_cr_lf_and_stops_at_ctrl_z) {
  for (const text_case& c : TEXT_CASES) {
    SCOPED_TRACE(c.name);
    const sy::loaded_text loaded = sy::text_from_file_bytes(c.file);
    EXPECT_EQ(loaded.text, c.text);
    EXPECT_EQ(loaded.tail, c.tail);
  }
}

// The base made in the loading pass is the one a whole-file pass makes:
// one a save merges against, and one that merge bases on disk were made by.
TEST(editor_text, loading_makes_the_merge_base_of_the_file_in_the_same_pass) {
  std::vector<std::string> files;
  for (const text_case& c : TEXT_CASES) files.push_back(c.file);
  // Lines that straddle the loader's 8 KB pieces, with lone CRs and a CR LF
  // split by a piece edge.
  std::string large;
  for (int i = 0; large.size() < 40000; ++i) large += filler(size_t(i % 37)) + (i % 5 == 0 ? "\r" : "\r\n");
  files.push_back(large);
  files.push_back(filler(8191) + "\r\n" + filler(5));
  files.push_back(filler(8191) + "\r" + filler(8192) + "\x1A" "tail\r\n");
  for (const std::string& file : files) {
    SCOPED_TRACE(testing::PrintToString(file.substr(0, 40)));
    sy::merge_base base;
    base.lines = {1, 2, 3};  // whatever it held before
    sy::text_from_file_bytes(file, &base);
    EXPECT_TRUE(base == sy::make_merge_base(file));
  }
}

TEST(hash64, pieces_give_the_hash_of_the_whole) {
  std::string bytes;
  for (int i = 0; i < 40; ++i) bytes += char(i * 37 + 5);
  for (size_t n = 0; n <= bytes.size(); ++n) {
    for (size_t cut = 0; cut <= n; ++cut) {
      for (size_t cut2 = cut; cut2 <= n; ++cut2) {
        sy::hash64_stream stream(n);
        stream.add(bytes.data(), cut);
        stream.add(bytes.data() + cut, cut2 - cut);
        stream.add(bytes.data() + cut2, n - cut2);
        ASSERT_EQ(stream.finish(), sy::hash64(bytes.data(), n)) << n << " cut at " << cut << ", " << cut2;
      }
    }
  }
  // Fixed: merge bases on users' disks hold these values.
  EXPECT_EQ(sy::hash64("", 0), 0xc8e03b709c0522f5ull);
  EXPECT_EQ(sy::hash64("aa \xB9\xA4\r\n"), 0xbd35135362772a71ull);
}

TEST(editor_text, loading_the_shown_text_again_changes_nothing) {
  for (const text_case& c : TEXT_CASES) {
    SCOPED_TRACE(c.name);
    const sy::loaded_text again = sy::text_from_file_bytes(c.text);
    EXPECT_EQ(again.text, c.text);
    EXPECT_EQ(again.tail, "");
  }
}

TEST(editor_text, saving_unchanged_text_writes_a_cr_lf_file_back_byte_for_byte) {
  const std::string files[] = {
      "",
      "a\r\n",
      "a\r\nb\r\n",
      "\r\n\r\n",
      "code 汉字词组\r\nabc 朔云\r\n",
      "line with\nLF inside\r\n",
      "a\r\nb\r\n\x1A",
      "a\r\n\x1A" "rest\rwith\nany\x1A" "bytes\xFF",
      "\x1A",
      "\x1A" "\r\n\x1A",
      std::string("a\0b\r\n\0\r\n\x1A\0", 10),
  };
  for (const std::string& file : files) {
    SCOPED_TRACE(testing::PrintToString(file));
    const sy::loaded_text loaded = sy::text_from_file_bytes(file);
    EXPECT_EQ(sy::file_bytes_from_text(loaded.text, loaded.tail), file);
  }
}

TEST(editor_text, saving_writes_the_text_as_it_stands_then_the_tail) {
  // An edited text is written without any line end added or converted.
  EXPECT_EQ(sy::file_bytes_from_text("a\r\nb", ""), "a\r\nb");
  EXPECT_EQ(sy::file_bytes_from_text("new\n", "\x1A" "old"), "new\n\x1A" "old");
  EXPECT_EQ(sy::file_bytes_from_text("", ""), "");
}

}  // namespace
