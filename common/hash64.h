#pragma once
// The one 64-bit fingerprint of the code base: of merge bases kept on disk,
// of the blocks of a save's journal, of names made from paths. Fixed here
// rather than std::hash, because what one version writes another reads.
// It tells contents apart against accidents, not against an adversary.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sy {

// Each word step is a bijection of the running value, so two byte strings of
// one length that differ in a single word always differ; the length goes in
// first, and the last steps are spread over every bit.
uint64_t hash64(const char* data, size_t size);
inline uint64_t hash64(std::string_view bytes) { return hash64(bytes.data(), bytes.size()); }

// hash64 of `total` bytes that come in pieces, for a caller that passes over
// them once for another purpose: the same value as hash64 of them all.
class hash64_stream {
 public:
  explicit hash64_stream(size_t total);
  void add(const char* data, size_t size);
  uint64_t finish();

 private:
  void step(uint64_t word);
  uint64_t h_;
  unsigned char pending_[8] = {};
  size_t fill_ = 0;
};

}  // namespace sy
