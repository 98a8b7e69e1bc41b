#pragma once
// A large code table in the input method's text format, the same for every
// run with one seed: lines of a code of one to four letters, a space and one
// to four GBK characters, with CR LF ends, cut at exactly `size` bytes.
#include <cstddef>
#include <cstdint>
#include <string>

namespace sy_test {

inline std::string generated_table(uint32_t seed, size_t size) {
  std::string table;
  table.reserve(size + 16);
  uint32_t state = seed * 2654435761u + 1;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  while (table.size() < size) {
    const uint32_t r = next();
    for (uint32_t i = 0, letters = 1 + r % 4; i < letters; ++i) table += char('a' + (r >> (8 + 5 * i)) % 25);
    table += ' ';
    for (uint32_t i = 0, chars = 1 + (r >> 4) % 4; i < chars; ++i) {
      const uint32_t c = next();
      table += char(0xB0 + c % 0x48);          // a GB2312 hanzi row
      table += char(0xA1 + (c >> 8) % 0x5E);  // and cell
    }
    table += "\r\n";
  }
  table.resize(size);
  return table;
}

}  // namespace sy_test
