#pragma once
// The input method's files, its registry values and the texts of these
// programs are GBK (code page 936) whatever the system's ANSI code page is;
// Windows is spoken to in UTF-16. These convert between the two with code
// page 936 named outright, never through the system's ANSI code page, so the
// programs behave the same on an English, a Chinese or a UTF-8 system.

#include <string>
#include <string_view>

namespace sy {

inline constexpr unsigned GBK_CODE_PAGE = 936;

// Never fails: a byte that is no GBK character becomes what the system's
// converter makes of it (U+FFFD or a private-use character).
std::wstring wide_from_gbk(std::string_view gbk);

// The GBK form of `wide`. A character that GBK cannot hold becomes '?', and
// `exact` (when given) is set to false; it is set to true otherwise.
std::string gbk_from_wide(std::wstring_view wide, bool* exact = nullptr);

}  // namespace sy
