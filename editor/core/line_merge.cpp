#include "editor/core/line_merge.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace sy {
namespace {

constexpr char CTRL_Z = 0x1A;

// A 64-bit fingerprint of a byte string. Fixed here, not std::hash, because
// a base is kept on disk by one version and read by another. Each word step
// is a bijection of the running value, so two strings of one length that
// differ in a single word always differ; the length goes in first.
uint64_t fingerprint(const char* p, size_t n) {
  constexpr uint64_t K = 0x9E3779B97F4A7C15ull;
  uint64_t h = 0xCBF29CE484222325ull ^ (uint64_t(n) * K);
  auto step = [&h](uint64_t word) {
    h = (h ^ word) * K;
    h ^= h >> 29;
  };
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word = 0;
    for (int i = 0; i < 8; ++i) word |= uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
    step(word);
  }
  uint64_t last = 0;
  for (size_t i = 0; i < n; ++i) last |= uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
  step(last ^ (uint64_t(n) << 56));
  // Spread the last steps over every bit.
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

uint64_t fingerprint(std::string_view s) { return fingerprint(s.data(), s.size()); }

// Where the shown text of a file ends: at its first 0x1A, or its end.
size_t text_end_of(std::string_view file_bytes) {
  const void* z = std::memchr(file_bytes.data(), CTRL_Z, file_bytes.size());
  return z ? size_t(static_cast<const char*>(z) - file_bytes.data()) : file_bytes.size();
}

// One line: its bytes without the end, and where the next line begins.
struct line_span {
  size_t begin = 0;
  size_t end = 0;   // the line end (a CR), or the end of the text
  size_t next = 0;  // after the CR and an LF right after it
};

// Walks the lines of `text` by the editor's rule: a line ends at a CR, an LF
// right after it belongs to that end. A last line without an end counts; an
// empty text has no line.
class line_walker {
 public:
  explicit line_walker(std::string_view text) : text_(text) {}
  bool next(line_span& line) {
    if (at_ >= text_.size()) return false;
    line.begin = at_;
    const void* cr = std::memchr(text_.data() + at_, '\r', text_.size() - at_);
    line.end = cr ? size_t(static_cast<const char*>(cr) - text_.data()) : text_.size();
    line.next = line.end;
    if (line.next < text_.size()) {
      ++line.next;
      if (line.next < text_.size() && text_[line.next] == '\n') ++line.next;
    }
    at_ = line.next;
    return true;
  }
  std::string_view content(const line_span& line) const { return text_.substr(line.begin, line.end - line.begin); }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

std::vector<uint64_t> line_fingerprints(std::string_view text) {
  std::vector<uint64_t> result;
  line_walker walker(text);
  line_span line;
  while (walker.next(line)) result.push_back(fingerprint(walker.content(line)));
  return result;
}

// --- The stable form: little-endian 64-bit words. ---

constexpr char FORM_MAGIC[8] = {'S', 'Y', 'M', 'B', 'A', 'S', 'E', '1'};
constexpr size_t FORM_HEADER = 8 + 5 * 8;  // magic, five numbers
constexpr size_t FORM_CHECK = 8;           // a fingerprint of all before it

void put_word(std::string& out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out += char((value >> (8 * i)) & 0xFF);
}

uint64_t get_word(std::string_view in, size_t at) {
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value |= uint64_t(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return value;
}

}  // namespace

merge_base make_merge_base(std::string_view loaded_file_bytes) {
  merge_base base;
  base.file_size = loaded_file_bytes.size();
  base.file_hash = fingerprint(loaded_file_bytes);
  const size_t text_end = text_end_of(loaded_file_bytes);
  base.lines = line_fingerprints(loaded_file_bytes.substr(0, text_end));
  const std::string_view tail = loaded_file_bytes.substr(text_end);
  base.tail_size = tail.size();
  base.tail_hash = fingerprint(tail);
  return base;
}

std::string merge_base_to_bytes(const merge_base& base) {
  std::string out;
  out.reserve(FORM_HEADER + 8 * base.lines.size() + FORM_CHECK);
  out.append(FORM_MAGIC, sizeof FORM_MAGIC);
  put_word(out, base.file_size);
  put_word(out, base.file_hash);
  put_word(out, base.tail_size);
  put_word(out, base.tail_hash);
  put_word(out, base.lines.size());
  for (uint64_t line : base.lines) put_word(out, line);
  put_word(out, fingerprint(out));
  return out;
}

std::optional<merge_base> merge_base_from_bytes(std::string_view bytes) {
  if (bytes.size() < FORM_HEADER + FORM_CHECK || (bytes.size() - FORM_HEADER - FORM_CHECK) % 8 != 0) return std::nullopt;
  if (std::memcmp(bytes.data(), FORM_MAGIC, sizeof FORM_MAGIC) != 0) return std::nullopt;
  const size_t body = bytes.size() - FORM_CHECK;
  if (get_word(bytes, body) != fingerprint(bytes.substr(0, body))) return std::nullopt;
  merge_base base;
  base.file_size = get_word(bytes, 8);
  base.file_hash = get_word(bytes, 16);
  base.tail_size = get_word(bytes, 24);
  base.tail_hash = get_word(bytes, 32);
  const uint64_t count = get_word(bytes, 40);
  if (count != (body - FORM_HEADER) / 8) return std::nullopt;
  base.lines.resize(size_t(count));
  for (size_t i = 0; i < base.lines.size(); ++i) base.lines[i] = get_word(bytes, FORM_HEADER + 8 * i);
  return base;
}

bool same_as_base(const merge_base& base, std::string_view file_bytes) {
  if (file_bytes.size() == base.file_size && fingerprint(file_bytes) == base.file_hash) return true;
  const size_t text_end = text_end_of(file_bytes);
  const std::string_view tail = file_bytes.substr(text_end);
  if (tail.size() != base.tail_size || fingerprint(tail) != base.tail_hash) return false;
  line_walker walker(file_bytes.substr(0, text_end));
  line_span line;
  size_t i = 0;
  while (walker.next(line)) {
    if (i == base.lines.size() || base.lines[i] != fingerprint(walker.content(line))) return false;
    ++i;
  }
  return i == base.lines.size();
}

line_merge_result merge_lines(const merge_base& base, std::string_view disk_file_bytes, std::string_view user_text,
                              std::string_view user_tail) {
  // Filled in by the three-way merge.
  (void)base;
  (void)disk_file_bytes;
  line_merge_result result;
  result.bytes.assign(user_text);
  result.bytes.append(user_tail);
  return result;
}

}  // namespace sy
