// The three-way line merge and what the editor keeps of a loaded file.

#include "editor/core/line_merge.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace sy {
namespace {

TEST(MergeBase, KeepsOneFingerprintPerShownLineAndTheTail) {
  const merge_base base = make_merge_base(std::string("a\r\nb\rc\nd\x1A" "after"));
  // Traced: the text before the 0x1A is 8 bytes and the tail, 0x1A plus 'after', is 6, so
  // file_size counts the whole file and tail_size includes the 0x1A.
  EXPECT_EQ(base.file_size, 14u);
  // CR LF and a lone CR each end a line, but a lone LF does not, so the base keeps one entry per
  // such line.
  EXPECT_EQ(base.lines.size(), 3u);  // "a", "b", "c\nd"
  EXPECT_EQ(base.tail_size, 6u);
  EXPECT_TRUE(make_merge_base("").lines.empty());
  // A 0x1A as the first byte leaves no lines, whatever follows it.
  EXPECT_TRUE(make_merge_base("\x1A" "x").lines.empty());
}

TEST(MergeBase, StableFormRoundTripsAndRejectsAnyDamage) {
  const merge_base base = make_merge_base("abc 朔云\r\nxyz\r\n\x1A" "tail");
  const std::string form = merge_base_to_bytes(base);
  const std::optional<merge_base> back = merge_base_from_bytes(form);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, base);

  EXPECT_FALSE(merge_base_from_bytes(""));
  // Losing the last byte or the last 8 bytes, or gaining 8 zero bytes, must each be refused, so
  // the declared contents have to fill the form exactly.
  EXPECT_FALSE(merge_base_from_bytes(form.substr(0, form.size() - 1)));
  EXPECT_FALSE(merge_base_from_bytes(form.substr(0, form.size() - 8)));
  EXPECT_FALSE(merge_base_from_bytes(form + std::string(8, '\0')));
  // Flips the lowest bit of each byte in turn, and every single flip must be refused, so no byte
  // of the form may go unchecked.
  for (size_t at = 0; at < form.size(); ++at) {
    std::string damaged = form;
    damaged[at] = char(damaged[at] ^ 0x01);
    EXPECT_FALSE(merge_base_from_bytes(damaged)) << "flipped a bit of byte " << at;
  }
}

// The base file, the file on disk now, the user's text; the user's tail is
// the base's part after 0x1A, as the editor keeps it.
struct merge_case {
  const char* name;
  std::string base, disk, user;
  std::string expected;
  // These count the disk's change against the base, not the merge. In 'other deletes a line, user
  // edits the next' they are 0 and 1, though the user changed a line too.
  size_t added, removed;
  size_t conflicts = 0;
  // Counts from 1 and marks where the clashing change starts. When the other empties 'a' and 'b'
  // and the user edits 'b', it is 1, with user line 'a' and disk line ''.
  size_t conflict_line = 0;
  // Each is that side's text at conflict_line without its line end, and it is empty when that side
  // has no line there, as when the user deleted the line the other edited.
  std::string conflict_user_line = {}, conflict_disk_line = {};
};

// Returns everything from the first 0x1A on, the 0x1A included, or empty when there is none, which
// matches the tail that make_merge_base measures.
std::string tail_of(const std::string& file) {
  const size_t z = file.find('\x1A');
  return z == std::string::npos ? std::string() : file.substr(z);
}

TEST(LineMerge, CombinesBothSidesAsTheEditorShowsLines) {
  // On a clash within one change the user's lines stand, while every change elsewhere from both
  // sides is kept. Line ends are written as CR LF, except on a user's last line that had none.
  const merge_case cases[] = {
      {"other appends, user edits a line before", "a\r\nb\r\nc\r\n", "a\r\nb\r\nc\r\nd\r\n", "a\r\nB\r\nc\r\n",
       "a\r\nB\r\nc\r\nd\r\n", 1, 0},
      {"other appends, user edits the last line", "a\r\nb\r\n", "a\r\nb\r\nc\r\n", "a\r\nB\r\n", "a\r\nB\r\nc\r\n", 1, 0},
      {"other inserts, user appends", "a\r\nb\r\nc\r\n", "a\r\nx\r\nb\r\nc\r\n", "a\r\nb\r\nc\r\nz\r\n",
       "a\r\nx\r\nb\r\nc\r\nz\r\n", 1, 0},
      {"other inserts right before the user's changed line", "a\r\nb\r\nc\r\n", "a\r\nx\r\nb\r\nc\r\n",
       "a\r\nB\r\nc\r\n", "a\r\nx\r\nB\r\nc\r\n", 1, 0},
      {"other deletes a line, user edits the next", "a\r\nb\r\nc\r\nd\r\n", "a\r\nc\r\nd\r\n", "a\r\nb\r\nC\r\nd\r\n",
       "a\r\nC\r\nd\r\n", 0, 1},
      {"user deletes a line, other edits another", "a\r\nb\r\nc\r\nd\r\n", "a\r\nb\r\nc\r\nD\r\n", "a\r\nc\r\nd\r\n",
       "a\r\nc\r\nD\r\n", 1, 1},
      {"a deletion on one side stays deleted", "a\r\nb\r\nc\r\n", "a\r\nc\r\n", "a\r\nb\r\nc\r\n", "a\r\nc\r\n", 0, 1},
      {"both edit one line the same way", "a\r\nb\r\nc\r\n", "a\r\nB\r\nc\r\n", "a\r\nB\r\nc\r\n", "a\r\nB\r\nc\r\n", 1,
       1},
      {"both edit one line differently: the user's stands", "a\r\nb\r\nc\r\n", "a\r\nX\r\nc\r\n", "a\r\nY\r\nc\r\n",
       "a\r\nY\r\nc\r\n", 1, 1, 1, 2, "Y", "X"},
      {"a conflict keeps every other change of both", "a\r\nb\r\nc\r\nd\r\ne\r\n", "a\r\nX\r\nc\r\nd\r\ne\r\nf\r\n",
       "a\r\nY\r\nc\r\nD\r\ne\r\n", "a\r\nY\r\nc\r\nD\r\ne\r\nf\r\n", 2, 1, 1, 2, "Y", "X"},
      {"other empties the file, user edits a line", "a\r\nb\r\n", "", "a\r\nB\r\n", "a\r\nB\r\n", 0, 2, 1, 1, "a", ""},
      {"user deletes a line the other edited", "a\r\nb\r\nc\r\n", "a\r\nX\r\nc\r\n", "a\r\nc\r\n", "a\r\nc\r\n", 1, 1, 1,
       2, "", "X"},
      {"both add the same line", "a\r\n", "a\r\nx\r\n", "a\r\nx\r\n", "a\r\nx\r\n", 1, 0},
      {"both add different lines at one place: the other's first", "a\r\n", "a\r\nx\r\n", "a\r\ny\r\n",
       "a\r\nx\r\ny\r\n", 1, 0},
      {"the user adds the other's line and more", "a\r\n", "a\r\nx\r\n", "a\r\nx\r\ny\r\n", "a\r\nx\r\ny\r\n", 1, 0},
      {"the other adds the user's line and more", "a\r\n", "a\r\nw\r\nx\r\n", "a\r\nx\r\n", "a\r\nw\r\nx\r\n", 2, 0},
      {"the other's line ends become CR LF", "a\r\nb\r\n", "a\rb\nc\rd", "A\r\nb\r\n", "A\r\nb\nc\r\nd\r\n", 2, 1},
      {"the other's changed line ends alone are no change", "a\r\nb\r\n", "a\rb", "A\r\nb\r\n", "A\r\nb\r\n", 0, 0},
      {"the user's last line without an end, other appends", "a\r\nb\r\n", "a\r\nb\r\nc\r\n", "a\r\nb",
       "a\r\nb\r\nc\r\n", 1, 0},
      {"the user's last line without an end stays so", "a\r\nb\r\n", "A\r\nb\r\n", "a\r\nb", "A\r\nb", 1, 1},
      {"the other's last line without an end gains one", "a\r\n", "a\r\nb", "A\r\n", "A\r\nb\r\n", 1, 0},
      {"the part after 0x1A is written back", "a\r\nb\r\n\x1Atail", "a\r\nb\r\nc\r\n\x1Atail", "A\r\nb\r\n",
       "A\r\nb\r\nc\r\n\x1Atail", 1, 0},
      {"the other's new part after 0x1A is kept", "a\r\n\x1Aold", "a\r\n\x1Anew", "A\r\n", "A\r\n\x1Anew", 0, 0},
      {"a 0x1A the other wrote cuts its text; its tail follows the user's", "a\r\nb\r\n", "a\r\n\x1A" "b\r\n",
       "a\r\nB\r\n", "a\r\nB\r\n\x1A" "b\r\n", 0, 1, 1, 2, "B", ""},
      {"raw bytes are compared and written as bytes", "\x80\x00x\r\n\xFE\r\n"s, "\x80\x00x\r\n\xFE\r\n\x81\r\n"s,
       "\x80\x00y\r\n\xFE\r\n"s, "\x80\x00y\r\n\xFE\r\n\x81\r\n"s, 1, 0},
      {"a lead byte before a CR stays a line of its own", "\x81\r\nb\r\n", "\x81\r\nb\r\nc\r\n", "\x81\r\nB\r\n",
       "\x81\r\nB\r\nc\r\n", 1, 0},
      {"empty file, both add", "", "x\r\n", "y\r\n", "x\r\ny\r\n", 1, 0},
      {"empty file, only the other adds", "", "x\r\n", "", "x\r\n", 1, 0},
      {"the user empties the file, the other appends", "a\r\nb\r\n", "a\r\nb\r\nc\r\n", "", "c\r\n", 1, 0},
      {"repeated lines: the append lands at the end", "x\r\nx\r\nx\r\n", "x\r\nx\r\nx\r\nx\r\n", "x\r\ny\r\nx\r\n",
       "x\r\ny\r\nx\r\nx\r\n", 1, 0},
      {"changes close together on both sides", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", "1\r\nB\r\n3\r\nD\r\n5\r\n6\r\n",
       "1\r\n2\r\nC\r\n4\r\n5\r\nF\r\n", "1\r\nB\r\nC\r\nD\r\n5\r\nF\r\n", 2, 2},
  };
  for (const merge_case& c : cases) {
    SCOPED_TRACE(c.name);
    // The base's part after 0x1A is passed separately, as the editor keeps it apart from the shown
    // lines.
    const line_merge_result merged = merge_lines(make_merge_base(c.base), c.disk, c.user, tail_of(c.base));
    EXPECT_EQ(merged.bytes, c.expected);
    EXPECT_EQ(merged.lines_added, c.added);
    EXPECT_EQ(merged.lines_removed, c.removed);
    EXPECT_EQ(merged.conflicts, c.conflicts);
    if (c.conflicts > 0) {
      EXPECT_EQ(merged.conflict_line, c.conflict_line);
      EXPECT_EQ(merged.conflict_user_line, c.conflict_user_line);
      EXPECT_EQ(merged.conflict_disk_line, c.conflict_disk_line);
    }
  }
}

// Lines "<prefix> i" for i in [from, to), each with CR LF.
std::string numbered(const char* prefix, int from, int to) {
  std::string s;
  for (int i = from; i < to; ++i) s += prefix + (" " + std::to_string(i)) + "\r\n";
  return s;
}

TEST(LineMerge, LargeBlocksFindTheirPlace) {
  const std::string base = numbered("line", 0, 2000);
  // The other program inserts a block larger than any exact alignment, the
  // user edits a line after it.
  const std::string disk = numbered("line", 0, 500) + numbered("new", 0, 1000) + numbered("line", 500, 2000);
  const std::string user = numbered("line", 0, 1500) + "edited\r\n" + numbered("line", 1501, 2000);
  const line_merge_result merged = merge_lines(make_merge_base(base), disk, user, "");
  EXPECT_EQ(merged.bytes, numbered("line", 0, 500) + numbered("new", 0, 1000) + numbered("line", 500, 1500) +
                              "edited\r\n" + numbered("line", 1501, 2000));
  // Only the 1000 inserted lines count, because the user's edit is not a disk change.
  EXPECT_EQ(merged.lines_added, 1000u);
  EXPECT_EQ(merged.lines_removed, 0u);
  EXPECT_EQ(merged.conflicts, 0u);

  // Every line rewritten by the other program: no line to anchor on, so it
  // is all one change, and the user's edit in it makes the user's text stand.
  const line_merge_result rewritten = merge_lines(make_merge_base(base), numbered("other", 0, 2000), user, "");
  EXPECT_EQ(rewritten.bytes, user);
  EXPECT_EQ(rewritten.conflicts, 1u);
  EXPECT_EQ(rewritten.lines_added, 2000u);
  EXPECT_EQ(rewritten.lines_removed, 2000u);
}

TEST(LineMerge, SameAsBaseComparesShownTextAndTail) {
  const merge_base base = make_merge_base("a\r\nb\r\n\x1Atail");
  EXPECT_TRUE(same_as_base(base, "a\r\nb\r\n\x1Atail"));
  // The same lines under other line ends and the same tail count as unchanged. A changed tail
  // byte, an extra or missing line, or an empty file do not.
  EXPECT_TRUE(same_as_base(base, "a\rb\x1Atail"));  // line ends alone
  EXPECT_FALSE(same_as_base(base, "a\r\nb\r\n\x1Atale"));
  EXPECT_FALSE(same_as_base(base, "a\r\nb\r\nc\r\n\x1Atail"));
  EXPECT_FALSE(same_as_base(base, "a\r\n\x1Atail"));
  EXPECT_FALSE(same_as_base(base, ""));
  EXPECT_TRUE(same_as_base(make_merge_base(""), ""));
}

}  // namespace
}  // namespace sy
