#pragma once
// Finding a word in the editor's text, which is UTF-16 as the edit control
// holds it (CR LF line ends, raw bytes as their stand-ins). The search runs on
// the control's own buffer, so it takes a view and copies nothing.
//
// Positions are UTF-16 units, the edit control's selection positions. There is
// no wrap-around: a search that reaches the end (or, upwards, the start) says
// so, and the user decides whether to go on from the other end.

#include <cstddef>
#include <string>
#include <string_view>

namespace sy {

struct text_match {
  static constexpr size_t npos = size_t(-1);
  size_t start = npos;
  size_t end = npos;
  bool found() const { return start != npos; }
};

struct search_request {
  std::u16string_view needle;
  bool match_case = false;
  bool down = true;  // towards the end of the text
};

// Down: the first occurrence that starts at `from` or later. Up: the last
// occurrence that starts before `from`, so that searching up from a match's
// start finds the one before it. An empty needle, or one longer than the
// text, is found nowhere.
text_match find_in_text(std::u16string_view text, const search_request& request, size_t from);

// Without match case, letters in both cases compare equal: ASCII, the
// full-width Latin letters, and the Greek and Cyrillic letters, which are all
// the letters that GBK holds in both cases. Hanzi and everything else compare
// only with themselves.
char16_t fold_case(char16_t ch);

// A searched word as a message quotes it: a word of up to QUOTED_WORD_LIMIT
// units as it is, a longer one cut to at most that many and followed by
// "…", so that a box about a word of 255 characters still fits the
// screen. The cut never splits a surrogate pair.
inline constexpr size_t QUOTED_WORD_LIMIT = 40;
std::u16string quoted_word(std::u16string_view word);

}  // namespace sy
