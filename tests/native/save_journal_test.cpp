#include "common/save_journal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sy::journal_trailer;
using sy::journal_verdict;

constexpr size_t B = sy::JOURNAL_BLOCK;

std::string pattern(char seed, size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = char(seed + i * 7 + i / 13);
  return bytes;
}

// The journal as a save leaves it on disk: the old bytes, then the trailer.
std::string journal_of(const std::string& old_content, const journal_trailer& trailer) {
  return old_content + sy::trailer_bytes(trailer);
}

std::optional<journal_trailer> read_back(const std::string& journal) {
  if (journal.size() < 16) return std::nullopt;
  const uint64_t length = sy::trailer_length(journal.substr(journal.size() - 16), journal.size());
  if (length == 0) return std::nullopt;
  return sy::parse_trailer(journal.substr(journal.size() - length), journal.size());
}

TEST(save_journal, a_trailer_reads_back_as_written) {
  const std::string old_content = pattern('a', 3 * B + 100);
  const std::string new_content = pattern('n', 5 * B + 1);
  const journal_trailer written = sy::make_trailer(0xA1B2C3D4u, 0x1122334455667788ull, old_content.size(),
                                                   new_content, 133000000000000000ull);
  const auto read = read_back(journal_of(old_content, written));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->volume, 0xA1B2C3D4u);
  EXPECT_EQ(read->index, 0x1122334455667788ull);
  EXPECT_EQ(read->old_size, old_content.size());
  EXPECT_EQ(read->new_size, new_content.size());
  EXPECT_EQ(read->saved_at, 133000000000000000ull);
  EXPECT_EQ(read->prints, written.prints);
  EXPECT_EQ(read->prints.size(), 6u);
}

// A journal whose save never finished it, or that was damaged, is no
// journal: whatever byte of the trailer differs, or wherever it was cut.
TEST(save_journal, a_damaged_or_unfinished_trailer_is_refused) {
  const std::string old_content = pattern('a', B + 3);
  const std::string journal =
      journal_of(old_content, sy::make_trailer(7, 9, old_content.size(), pattern('n', 2 * B), 1));
  for (size_t at = old_content.size(); at < journal.size(); ++at) {
    std::string damaged = journal;
    damaged[at] = char(damaged[at] ^ 0x20);
    EXPECT_FALSE(read_back(damaged)) << "byte " << at << " changed";
  }
  for (size_t size = 0; size < journal.size(); ++size)
    EXPECT_FALSE(read_back(journal.substr(0, size))) << "cut at " << size;
  // Old bytes only, as a kill while they were copied leaves the journal.
  EXPECT_FALSE(read_back(old_content));
  // A trailer that claims more old bytes than the journal holds.
  EXPECT_FALSE(read_back(journal.substr(1)));
}

journal_verdict judge(const journal_trailer& trailer, const std::string& old_content, const std::string& file,
                      size_t piece) {
  sy::journal_judge judge(trailer, file.size());
  for (size_t at = 0; judge.size_fits() && at < file.size(); at += piece) {
    const std::string_view old = at < old_content.size() ? std::string_view(old_content).substr(at, piece) : "";
    if (!judge.add(at, std::string_view(file).substr(at, piece), old)) break;
  }
  return judge.verdict();
}

struct file_case {
  const char* name;
  std::string file;
  journal_verdict expected;
};

// What a file may hold against what a save can have left. The new content
// changed the first block and grows or shrinks the rest.
TEST(save_journal, only_what_the_save_can_have_left_is_its_own) {
  const std::string old_content = pattern('a', 4 * B + 100);
  const std::string changed = pattern('z', B);
  const std::string growing = changed + old_content.substr(B) + pattern('g', 2 * B + 5);
  const std::string shrinking = changed + old_content.substr(B, B + 50);
  const auto trailer = [&](const std::string& new_content) {
    return sy::make_trailer(1, 2, old_content.size(), new_content, 0);
  };
  std::string zeroed = old_content;
  zeroed.replace(B, B, std::string(B, '\0'));  // a block lost to a power cut

  const std::vector<std::pair<std::string, std::vector<file_case>>> saves = {
      {growing,
       {
           {"untouched", old_content, journal_verdict::old_content},
           {"whole", growing, journal_verdict::new_content},
           {"first block written", changed + old_content.substr(B), journal_verdict::mixed},
           {"grown part way", growing.substr(0, 5 * B), journal_verdict::mixed},
           {"a block lost", zeroed, journal_verdict::other},
           {"another program appended", old_content + "\r\nzz\r\n", journal_verdict::other},
           {"shortened to a prefix of the old", old_content.substr(0, 3 * B), journal_verdict::other},
           {"grown by another program", growing + "x", journal_verdict::other},
       }},
      {shrinking,
       {
           {"untouched", old_content, journal_verdict::old_content},
           {"whole", shrinking, journal_verdict::new_content},
           {"written, not yet cut", shrinking + old_content.substr(shrinking.size()), journal_verdict::mixed},
           {"shortened to a prefix of the old", old_content.substr(0, old_content.size() - 200),
            journal_verdict::other},
           {"a prefix of the old exactly the new size", old_content.substr(0, shrinking.size()),
            journal_verdict::other},
           {"cut before its first block was written", old_content.substr(0, B) + shrinking.substr(B),
            journal_verdict::other},
           {"a block lost", zeroed, journal_verdict::other},
       }},
  };
  for (const auto& [new_content, cases] : saves) {
    const journal_trailer t = trailer(new_content);
    for (const file_case& c : cases) {
      SCOPED_TRACE(std::string(new_content.size() > old_content.size() ? "growing: " : "shrinking: ") + c.name);
      // In one piece and in pieces of a block, as a large file is read.
      EXPECT_EQ(judge(t, old_content, c.file, c.file.size() + 1), c.expected);
      EXPECT_EQ(judge(t, old_content, c.file, B), c.expected);
    }
  }
}

}  // namespace
