#include "common/hash64.h"

namespace sy {
namespace {

constexpr uint64_t K = 0x9E3779B97F4A7C15ull;

uint64_t start(size_t n) { return 0xCBF29CE484222325ull ^ (uint64_t(n) * K); }

// Little-endian words whatever the machine, so the value is the same on
// every machine that reads a file another wrote.
uint64_t word_at(const unsigned char* p, size_t n) {
  uint64_t word = 0;
  for (size_t i = 0; i < n; ++i) word |= uint64_t(p[i]) << (8 * i);
  return word;
}

uint64_t spread(uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

}  // namespace

uint64_t hash64(const char* data, size_t n) {
  hash64_stream stream(n);
  stream.add(data, n);
  return stream.finish();
}

hash64_stream::hash64_stream(size_t total) : h_(start(total)) {}

void hash64_stream::step(uint64_t word) {
  h_ = (h_ ^ word) * K;
  h_ ^= h_ >> 29;
}

void hash64_stream::add(const char* data, size_t n) {
  auto p = reinterpret_cast<const unsigned char*>(data);
  while (n > 0 && fill_ != 0) {  // finish a word begun by the last piece
    pending_[fill_++] = *p++;
    --n;
    if (fill_ == 8) step(word_at(pending_, 8)), fill_ = 0;
  }
  for (; n >= 8; p += 8, n -= 8) step(word_at(p, 8));
  for (size_t i = 0; i < n; ++i) pending_[fill_++] = p[i];
}

uint64_t hash64_stream::finish() {
  step(word_at(pending_, fill_) ^ (uint64_t(fill_) << 56));
  return spread(h_);
}

}  // namespace sy
