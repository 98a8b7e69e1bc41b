#pragma once
// What the INI tests give the system's own profile functions, and the GBK rule
// both check their reads by.
#include <string>

namespace sy_test {

// What a read returns for a key that is not there: no file holds these.
inline constexpr char INI_DEFAULT_TEXT[] = "<default>";
inline constexpr int INI_DEFAULT_INT = -77;

// True when the text's last byte is a lead byte with no trail byte after it,
// read from the start as GBK reads (a lead byte and the byte after it are one
// character).
inline bool ends_in_a_lone_lead_byte(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const bool lead = static_cast<unsigned char>(text[i]) >= 0x81 && static_cast<unsigned char>(text[i]) <= 0xFE;
    if (lead && i + 1 == text.size()) return true;
    i += lead ? 2 : 1;
  }
  return false;
}

}  // namespace sy_test
