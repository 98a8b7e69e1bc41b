/*
 * Turns the text of the go-to-line box into a number: blanks are trimmed at both ends, then every
 * unit must be a digit, ASCII or full-width, or the whole input is rejected.
 */
#include "editor/core/line_number.h"

namespace sy {
namespace {

bool is_space(char16_t ch) { return ch == u' ' || ch == u'\t' || ch == u'\u3000'; }

int digit_of(char16_t ch) {
  if (ch >= u'0' && ch <= u'9') return ch - u'0';
  if (ch >= u'\uFF10' && ch <= u'\uFF19') return ch - u'\uFF10';
  return -1;
}

}  // namespace

long long parse_line_number(std::u16string_view typed) {
  while (!typed.empty() && is_space(typed.front())) typed.remove_prefix(1);
  while (!typed.empty() && is_space(typed.back())) typed.remove_suffix(1);
  if (typed.empty()) return NOT_A_LINE_NUMBER;
  long long value = 0;
  for (char16_t ch : typed) {
    const int digit = digit_of(ch);
    if (digit < 0) return NOT_A_LINE_NUMBER;
    // Past every line a text can have, the value stops growing.
    if (value < LINE_NUMBER_TOO_LARGE) value = value * 10 + digit;
  }
  // The cap check before each step lets value pass the cap by one step at most (below ten times
  // it, well inside long long), and this clamps it back; twenty nines thus return
  // LINE_NUMBER_TOO_LARGE.
  return value < LINE_NUMBER_TOO_LARGE ? value : LINE_NUMBER_TOO_LARGE;
}

}  // namespace sy
