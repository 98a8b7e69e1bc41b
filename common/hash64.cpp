#include "common/hash64.h"

namespace sy {

uint64_t hash64(const char* p, size_t n) {
  constexpr uint64_t K = 0x9E3779B97F4A7C15ull;
  uint64_t h = 0xCBF29CE484222325ull ^ (uint64_t(n) * K);
  auto step = [&h](uint64_t word) {
    h = (h ^ word) * K;
    h ^= h >> 29;
  };
  // Little-endian words whatever the machine, so the value is the same on
  // every machine that reads a file another wrote.
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word = 0;
    for (int i = 0; i < 8; ++i) word |= uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
    step(word);
  }
  uint64_t last = 0;
  for (size_t i = 0; i < n; ++i) last |= uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
  step(last ^ (uint64_t(n) << 56));
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

}  // namespace sy
