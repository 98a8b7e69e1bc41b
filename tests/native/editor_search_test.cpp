/*
 * Tests three routines of the editor's search. find_in_text looks from a position forward or back
 * for a needle, with or without case. fold_case is the unit-to-unit case folding. quoted_word
 * shortens a word for a message. Each table row runs under SCOPED_TRACE so a failure names its
 * row.
 */
#include "editor/core/text_search.h"
#include "editor/core/gbk_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using sy::find_in_text;
using sy::search_request;
using sy::text_match;

// A start of npos means no match, so rows use NONE for "not found".
constexpr size_t NONE = text_match::npos;

struct search_case {
  const char* name;
  std::u16string text;
  std::u16string needle;
  bool match_case;
  bool down;
  // Down finds the first match starting at or after from. Up finds the last match starting before
  // from, and a from past the end acts as the text's end.
  size_t from;
  size_t start;  // NONE: not found
};

TEST(editor_search, finds_the_next_or_previous_occurrence_from_a_position) {
  const std::u16string table = u"aa 工\r\nbb 了\r\naa 式\r\n";  // "aa" at 0 and 12
  // Overlaps count: in "aaaa", down from 1 finds the match at 1, and up from 2 also finds 1, since
  // only a start below 2 is needed. Neither direction wraps around. In "abababac" the partial
  // matches at 0 and 2 must not hide the one at 4.
  const search_case cases[] = {
      {"down from the start", table, u"aa", true, true, 0, 0},
      {"down from inside the first finds the second", table, u"aa", true, true, 1, 12},
      {"down from a match's end finds the next", table, u"aa", true, true, 2, 12},
      {"down after the last: no wrap", table, u"aa", true, true, 13, NONE},
      {"down from past the end", table, u"aa", true, true, 999, NONE},
      {"up from the end finds the last", table, u"aa", true, false, table.size(), 12},
      {"up from a match's start finds the one before", table, u"aa", true, false, 12, 0},
      {"up from the first match's start: no wrap", table, u"aa", true, false, 0, NONE},
      {"up from inside a match finds it", table, u"aa", true, false, 13, 12},
      {"up from past the end", table, u"aa", true, false, 999, 12},
      {"a match at the very end", u"xyzab", u"ab", true, true, 0, 3},
      {"overlapping occurrences, down", u"aaaa", u"aa", true, true, 1, 1},
      {"overlapping occurrences, up", u"aaaa", u"aa", true, false, 2, 1},
      {"a word never there", table, u"zz", true, true, 0, NONE},
      {"a first unit that starts no match", u"abababac", u"abac", true, true, 0, 4},
  };
  for (const search_case& c : cases) {
    SCOPED_TRACE(c.name);
    const text_match m = find_in_text(c.text, search_request{c.needle, c.match_case, c.down}, c.from);
    EXPECT_EQ(m.start, c.start);
    EXPECT_EQ(m.found(), c.start != NONE);
    if (m.found()) {
      // Each row expects the match to span exactly needle.size() units, folded or not.
      EXPECT_EQ(m.end, c.start + c.needle.size());
    }
  }
}

TEST(editor_search, case_letters_hanzi_line_ends_and_stand_ins) {
  // A unit made from RAW_BYTE_BASE plus 0x81. Below, with case ignored, the needle is found at 5;
  // the same unit at 2 is followed by \r, not c.
  const char16_t raw_81 = char16_t(sy::RAW_BYTE_BASE + 0x81);
  const std::u16string stand_in_text = std::u16string(u"ab") + raw_81 + u"\r\n" + raw_81 + u"c";
  const std::u16string stand_in_needle = std::u16string(1, raw_81) + u"c";
  // A fold made by setting bit 0x20 would turn '[' into '{' and find index 0; the expected 3 rules
  // that out. Full-width letters fold only to full-width, never to ASCII.
  const search_case cases[] = {
      {"ASCII, either case", u"x Shuo y", u"sHUO", false, true, 0, 2},
      {"ASCII, match case skips the other case", u"Shuo shuo", u"shuo", true, true, 0, 5},
      {"ASCII, match case up", u"shuo Shuo", u"shuo", true, false, 9, 0},
      {"full-width Latin, either case", u"词 ＡＢ", u"ａｂ", false, true, 0, 2},
      {"Greek, either case", u"α ΑΒΓ", u"αβγ", false, true, 1, 2},
      {"Cyrillic with Ё, either case", u"ЁЖ", u"ёж", false, true, 0, 0},
      {"Cyrillic, match case", u"ЁЖ ёж", u"ёж", true, true, 0, 3},
      {"full-width and ASCII letters stay apart", u"ＡＢ", u"ab", false, true, 0, NONE},
      {"no case for symbols next to letters", u"[@`{", u"{", false, true, 0, 3},
      {"hanzi", u"aa 工\r\nbb 工了\r\n", u"工了", false, true, 0, 9},
      {"hanzi up", u"工了 工了", u"工了", false, false, 3, 0},
      {"a match across a line end", u"aa 工\r\nbb 了\r\n", u"工\r\nbb", true, true, 0, 3},
      {"stand-ins of raw bytes are found as themselves", stand_in_text, stand_in_needle, false, true, 0, 5},
      {"empty needle", u"abc", u"", false, true, 0, NONE},
      {"empty needle up", u"abc", u"", false, false, 3, NONE},
      {"needle longer than the text", u"ab", u"abc", false, true, 0, NONE},
      {"empty text", u"", u"a", false, false, 0, NONE},
      {"needle the whole text", u"词组", u"词组", true, true, 0, 0},
  };
  for (const search_case& c : cases) {
    SCOPED_TRACE(c.name);
    const text_match m = find_in_text(c.text, search_request{c.needle, c.match_case, c.down}, c.from);
    EXPECT_EQ(m.start, c.start);
    if (m.found()) {
      EXPECT_EQ(m.end, c.start + c.needle.size());
    }
  }
}

// Folding pairs every letter GBK holds in two cases and nothing else.
TEST(editor_search, fold_case_pairs_only_letters) {
  // The counter is char32_t so the loop can pass 0xFFFF and stop; a char16_t counter would wrap to
  // 0 and never end.
  for (char32_t c = 0; c <= 0xFFFF; ++c) {
    const char16_t ch = char16_t(c);
    const char16_t folded = sy::fold_case(ch);
    // Folding twice equals folding once.
    EXPECT_EQ(sy::fold_case(folded), folded) << std::hex << unsigned(c);
    if (folded != ch) {
      // Any unit that folds must lie in the capital ranges of ASCII, Greek, Cyrillic from 0x400 (Ё
      // included) or full-width Latin. Lower-case letters and everything else fold to themselves.
      const bool letter = (ch >= u'A' && ch <= u'Z') || (ch >= 0x391 && ch <= 0x3A9) || (ch >= 0x400 && ch <= 0x42F) ||
                          (ch >= 0xFF21 && ch <= 0xFF3A);
      EXPECT_TRUE(letter) << std::hex << unsigned(c);
    }
  }
  EXPECT_EQ(sy::fold_case(0x3A2), 0x3A2);  // no capital final sigma exists
  EXPECT_EQ(sy::fold_case(u'Ω'), u'ω');
  EXPECT_EQ(sy::fold_case(u'Я'), u'я');
}

// A message quotes at most 40 units of the word (the Find dialog takes 255),
// then "…"; a surrogate pair at the cut stays whole, left out entirely.
TEST(editor_search, a_long_word_is_quoted_cut_short) {
  // 255 units, the longest word the Find dialog accepts, far over the 40-unit quoting limit.
  const std::u16string letters(255, u'w');
  const std::u16string hanzi(255, u'工');
  const std::u16string pair = u"\U0001F600";  // two units
  const std::u16string ellipsis = u"\u2026";
  struct quote_case {
    const char* name;
    std::u16string word;
    std::u16string quoted;
  };
  // At the cut, 39 letters then a pair fill units 39 and 40, so keeping the pair would give 41
  // units and it is dropped. 38 letters then a pair end exactly at 40 and stay. A lone low
  // surrogate at 39 is a single unit and is kept.
  const quote_case cases[] = {
      {"short", u"wxyz", u"wxyz"},
      {"empty", u"", u""},
      {"one under the limit", letters.substr(0, 39), letters.substr(0, 39)},
      {"at the limit", letters.substr(0, 40), letters.substr(0, 40)},
      {"one over the limit", letters.substr(0, 41), letters.substr(0, 40) + ellipsis},
      {"the Find dialog's longest", letters, letters.substr(0, 40) + ellipsis},
      {"hanzi over the limit", hanzi.substr(0, 100), hanzi.substr(0, 40) + ellipsis},
      {"pair across the cut", letters.substr(0, 39) + pair + u"x", letters.substr(0, 39) + ellipsis},
      {"pair right before the cut", letters.substr(0, 38) + pair + u"x", letters.substr(0, 38) + pair + ellipsis},
      {"pair right after the cut", letters.substr(0, 40) + pair, letters.substr(0, 40) + ellipsis},
      {"pair ending at the limit, nothing after", letters.substr(0, 38) + pair, letters.substr(0, 38) + pair},
      // A lone low surrogate is a stand-in for a byte, no half of a pair.
      {"stand-in at the cut", letters.substr(0, 39) + char16_t(0xDCB9) + u"x", letters.substr(0, 39) + char16_t(0xDCB9) + ellipsis},
  };
  for (const quote_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sy::quoted_word(c.word), c.quoted);
  }
}

}  // namespace
