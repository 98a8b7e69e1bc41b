#include "editor/core/text_search.h"

#include <algorithm>
#include <string>

namespace sy {
namespace {

// The other case of a letter that fold_case lowers, or the unit itself.
char16_t upper_of_folded(char16_t ch) {
  if (ch >= u'a' && ch <= u'z') return char16_t(ch - 0x20);
  if ((ch >= 0x3B1 && ch <= 0x3C9 && ch != 0x3C2) || (ch >= 0x430 && ch <= 0x44F) || (ch >= 0xFF41 && ch <= 0xFF5A)) {
    return char16_t(ch - 0x20);
  }
  if (ch == 0x451) return 0x401;
  return ch;
}

bool same_at(const char16_t* text, std::u16string_view folded_needle, bool match_case) {
  if (match_case) return std::equal(folded_needle.begin(), folded_needle.end(), text);
  for (size_t k = 0; k < folded_needle.size(); ++k) {
    if (fold_case(text[k]) != folded_needle[k]) return false;
  }
  return true;
}

}  // namespace

char16_t fold_case(char16_t ch) {
  if (ch < 0x80) return ch >= u'A' && ch <= u'Z' ? char16_t(ch + 0x20) : ch;
  // Greek capitals have a gap at U+03A2, where the final sigma's capital would be.
  if ((ch >= 0x391 && ch <= 0x3A9 && ch != 0x3A2) || (ch >= 0x410 && ch <= 0x42F) || (ch >= 0xFF21 && ch <= 0xFF3A)) {
    return char16_t(ch + 0x20);
  }
  if (ch == 0x401) return 0x451;  // Ё, outside the run of the other Cyrillic capitals
  return ch;
}

text_match find_in_text(std::u16string_view text, const search_request& request, size_t from) {
  const size_t m = request.needle.size();
  if (m == 0 || m > text.size()) return {};
  const size_t last_start = text.size() - m;

  // The needle is short (a dialog's line) and folded once; the text is
  // looked at where it lies.
  std::u16string needle(request.needle);
  if (!request.match_case) {
    for (char16_t& ch : needle) ch = fold_case(ch);
  }
  // Candidates are found by the first unit in either case, two plain compares
  // per unit of text; only they are compared in full.
  const char16_t first = needle[0];
  const char16_t first_other = request.match_case ? first : upper_of_folded(first);
  const char16_t* const data = text.data();
  auto candidate = [&](size_t i) { return data[i] == first || data[i] == first_other; };
  auto match_at = [&](size_t i) { return text_match{i, i + m}; };

  if (request.down) {
    for (size_t i = from; i <= last_start; ++i) {
      if (candidate(i) && same_at(data + i, needle, request.match_case)) return match_at(i);
    }
  } else {
    if (from == 0) return {};
    for (size_t i = std::min(from - 1, last_start) + 1; i-- > 0;) {
      if (candidate(i) && same_at(data + i, needle, request.match_case)) return match_at(i);
    }
  }
  return {};
}

std::u16string quoted_word(std::u16string_view word) {
  if (word.size() <= QUOTED_WORD_LIMIT) return std::u16string(word);
  size_t cut = QUOTED_WORD_LIMIT;
  const char16_t last = word[cut - 1];
  if (last >= 0xD800 && last <= 0xDBFF && word[cut] >= 0xDC00 && word[cut] <= 0xDFFF) --cut;
  return std::u16string(word.substr(0, cut)) + u"\u2026";
}

}  // namespace sy
