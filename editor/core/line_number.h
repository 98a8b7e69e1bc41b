#pragma once
// The line number typed into the editor's go-to-line box.

#include <string_view>

namespace sy {

// The number in `typed`: decimal digits, ASCII or full-width (as a Chinese
// input method in full-width mode types them), with spaces around allowed.
// A number too large for an int comes back as LINE_NUMBER_TOO_LARGE, anything
// that is no number as NOT_A_LINE_NUMBER; the caller checks the range.
inline constexpr long long NOT_A_LINE_NUMBER = -1;
inline constexpr long long LINE_NUMBER_TOO_LARGE = 1LL << 40;
long long parse_line_number(std::u16string_view typed);

}  // namespace sy
