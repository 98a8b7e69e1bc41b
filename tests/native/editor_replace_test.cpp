/*
 * Checks, table by table, the pure text helpers behind the editor's Replace All, selection
 * matching and line number box. plan_replace_all returns a count and one span [start, end) with
 * its new text, which applied() carries out so each row can compare the result. is_occurrence
 * decides whether a whole selection equals the word, and parse_line_number turns typed text into a
 * number or one of two sy:: sentinel values.
 */
#include "editor/core/text_replace.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using sy::plan_replace_all;

// The text after a plan is carried out, as the edit control does it.
std::u16string applied(std::u16string text, const sy::replace_all_plan& plan) {
  // Swaps plan.end - plan.start units at plan.start for new_span. In the first case below that is
  // the 12 units from index 3 to 15, so every occurrence and the text between them is rewritten in
  // one edit.
  return text.replace(plan.start, plan.end - plan.start, plan.new_span);
}

struct replace_case {
  const char* name;
  std::u16string text;
  std::u16string needle;
  bool match_case;
  std::u16string replacement;
  // Occurrences replaced; start and end are UTF-16 unit offsets into text.
  size_t count;
  size_t start, end;  // the span that changes
  std::u16string after;
};

// The span runs from the first occurrence's start to the last one's end. In the table, "aa" at 3
// and "aa" at 13 give 3 to 15, and with match case the "AA" at 7 stays inside the span unchanged.
TEST(editor_replace, replace_all_changes_one_span_from_the_first_occurrence_to_the_last) {
  const std::u16string table = u"xx aa\r\nAA 工\r\naa 式\r\nyy\r\n";
  const replace_case cases[] = {
      {"either case: all three", table, u"aa", false, u"bbb", 3, 3, 15, u"xx bbb\r\nbbb 工\r\nbbb 式\r\nyy\r\n"},
      {"match case passes the capitals over", table, u"aa", true, u"b", 2, 3, 15, u"xx b\r\nAA 工\r\nb 式\r\nyy\r\n"},
      {"a needle in capitals, either case", table, u"AA", false, u"c", 3, 3, 15, u"xx c\r\nc 工\r\nc 式\r\nyy\r\n"},
      {"one occurrence: its own span", table, u"yy", true, u"z", 1, 19, 21, u"xx aa\r\nAA 工\r\naa 式\r\nz\r\n"},
      {"replaced by nothing", table, u"aa", true, u"", 2, 3, 15, u"xx \r\nAA 工\r\n 式\r\nyy\r\n"},
      {"hanzi by hanzi", u"工 工工\r\n", u"工", true, u"朔云", 3, 0, 4, u"朔云 朔云朔云\r\n"},
      {"a word across a line end", u"a\r\nb a\r\nb", u"a\r\nb", true, u"-", 2, 0, 9, u"- -"},
      {"no overlaps, left to right", u"aaaaa", u"aa", true, u"b", 2, 0, 4, u"bba"},
      {"what is put in is not searched again", u"a a", u"a", true, u"aa", 2, 0, 3, u"aa aa"},
      {"full-width and Greek letters fold too", u"ＡＢ Σ ａｂ σ", u"ａｂ", false, u"x", 2, 0, 7, u"x Σ x σ"},
      {"a surrogate pair is a word like any", u"\U0001F600a\U0001F600", u"\U0001F600", true, u"b", 2, 0, 5, u"bab"},
  };
  for (const replace_case& c : cases) {
    SCOPED_TRACE(c.name);
    const sy::replace_all_plan plan = plan_replace_all(c.text, c.needle, c.match_case, c.replacement);
    EXPECT_EQ(plan.count, c.count);
    EXPECT_EQ(plan.start, c.start);
    EXPECT_EQ(plan.end, c.end);
    EXPECT_EQ(applied(c.text, plan), c.after);
  }
}

TEST(editor_replace, nothing_to_replace_changes_nothing) {
  const struct {
    const char* name;
    std::u16string text, needle;
    bool match_case;
  } cases[] = {
      {"a word that is not there", u"aa 工\r\n", u"zz", false},
      {"only in the other case, with match case", u"AA 工\r\n", u"aa", true},
      {"an empty word", u"aa", u"", false},
      {"an empty text", u"", u"aa", false},
      {"a word longer than the text", u"a", u"aa", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A non-empty replacement shows that, with no occurrence, the plan still carries no new text,
    // so applying it inserts nothing.
    const sy::replace_all_plan plan = plan_replace_all(c.text, c.needle, c.match_case, u"x");
    EXPECT_EQ(plan.count, 0u);
    EXPECT_EQ(plan.start, plan.end);
    EXPECT_TRUE(plan.new_span.empty());
  }
}

// Only an exact whole match counts: a longer or shorter selection fails even when it starts like
// the word, and an empty selection does not match an empty word.
TEST(editor_replace, a_selection_is_an_occurrence_only_as_a_whole) {
  const struct {
    std::u16string selected, needle;
    bool match_case, occurrence;
  } cases[] = {
      {u"abc", u"abc", true, true},  {u"ABC", u"abc", false, true}, {u"ABC", u"abc", true, false},
      {u"abcd", u"abc", false, false}, {u"ab", u"abc", false, false}, {u"", u"", false, false},
      {u"朔云", u"朔云", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sy::is_occurrence(c.selected, c.needle, c.match_case), c.occurrence)
        << std::string(c.selected.begin(), c.selected.end());
  }
}

}  // namespace

#include "editor/core/line_number.h"

namespace {

// Leading and trailing ASCII and ideographic spaces are dropped, and full-width digits count as
// digits. A sign, an inner space, a letter or a hanzi numeral gives NOT_A_LINE_NUMBER, and twenty
// digits give LINE_NUMBER_TOO_LARGE.
TEST(editor_line_number, digits_in_either_width_with_spaces_around) {
  const struct {
    std::u16string typed;
    long long value;
  } cases[] = {
      {u"1", 1},
      {u"800000", 800000},
      {u"  12 ", 12},
      {u"０７", 7},  // full-width, as typed in a Chinese input method's full-width mode
      {u"\u30001\u3000", 1},
      {u"0", 0},  // a number; the box refuses it by its range
      {u"99999999999999999999", sy::LINE_NUMBER_TOO_LARGE},
      {u"", sy::NOT_A_LINE_NUMBER},
      {u"   ", sy::NOT_A_LINE_NUMBER},
      {u"-3", sy::NOT_A_LINE_NUMBER},
      {u"1 2", sy::NOT_A_LINE_NUMBER},
      {u"12a", sy::NOT_A_LINE_NUMBER},
      {u"三", sy::NOT_A_LINE_NUMBER},
  };
  for (const auto& c : cases) {
    // The message narrows each UTF-16 unit to a char, so only ASCII input prints readably.
    EXPECT_EQ(sy::parse_line_number(c.typed), c.value) << std::string(c.typed.begin(), c.typed.end());
  }
}

}  // namespace
