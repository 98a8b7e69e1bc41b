#include "editor/core/editor_text.h"

#include "common/hash64.h"

#include <cstring>

// Where the processor has wider vector units than the build may assume,
// the search is compiled for both and the loader picks one at start-up.
#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define SY_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define SY_WIDE_VECTORS
#endif

namespace sy {
namespace {

constexpr char CTRL_Z = 0x1A;

// A byte the copy must stop at: the end of the text (0x1A) or a CR that
// still needs its LF (a CR at the very end of the file counts).
bool needs_care(const char* p, size_t i, size_t n) {
  return p[i] == CTRL_Z || (p[i] == '\r' && (i + 1 == n || p[i + 1] != '\n'));
}

// The first byte in p[from, to) that needs care, or `to`; bytes up to n may
// be looked at. Files are nearly always CR LF text already, so whole blocks
// are tested without an early exit, which the compiler turns into vector code.
SY_WIDE_VECTORS
size_t find_care(const char* p, size_t from, size_t to, size_t n) {
  constexpr size_t BLOCK = 128;
  size_t i = from;
  while (to - i > BLOCK) {  // p[i + BLOCK] is still inside the file
    unsigned char hit = 0;  // bytes, not ints, so that the vector code stays narrow
    for (size_t k = 0; k < BLOCK; ++k) {
      hit |= static_cast<unsigned char>((p[i + k] == CTRL_Z) | ((p[i + k] == '\r') & (p[i + k + 1] != '\n')));
    }
    if (hit) break;
    i += BLOCK;
  }
  for (; i < to; ++i) {
    if (needs_care(p, i, n)) return i;
  }
  return to;
}

// The merge base's fingerprints, taken piece by piece as the text is made.
class base_builder {
 public:
  base_builder(std::string_view file, merge_base* base) : file_(file), base_(base), whole_(file.size()) {
    if (base_) {
      base_->lines.clear();
      // A code table's lines are some 10 to 20 bytes. Room that is never
      // filled is never touched either, so it takes no memory of the machine's.
      base_->lines.reserve(file.size() / 10);
    }
  }
  // The bytes up to `to` have been passed over; each line they end is taken.
  void passed(size_t to) {
    if (!base_) return;
    whole_.add(file_.data() + hashed_, to - hashed_);
    hashed_ = to;
    const char* p = file_.data();
    while (scanned_ < to) {
      const void* cr = std::memchr(p + scanned_, '\r', to - scanned_);
      if (!cr) {
        scanned_ = to;
        break;
      }
      const size_t end = size_t(static_cast<const char*>(cr) - p);
      base_->lines.push_back(hash64(p + line_start_, end - line_start_));
      line_start_ = end + 1;
      if (line_start_ < file_.size() && p[line_start_] == '\n') ++line_start_;  // the line end's LF
      scanned_ = line_start_;
    }
  }
  // The text ends at `text_end` (a 0x1A, or the end of the file).
  void finish(size_t text_end) {
    if (!base_) return;
    passed(text_end);
    if (line_start_ < text_end) base_->lines.push_back(hash64(file_.data() + line_start_, text_end - line_start_));
    whole_.add(file_.data() + hashed_, file_.size() - hashed_);
    base_->file_size = file_.size();
    base_->file_hash = whole_.finish();
    const std::string_view tail = file_.substr(text_end);
    base_->tail_size = tail.size();
    base_->tail_hash = hash64(tail);
  }

 private:
  std::string_view file_;
  merge_base* base_;
  hash64_stream whole_;
  size_t hashed_ = 0;
  size_t scanned_ = 0;
  size_t line_start_ = 0;
};

bool ends_with_line_end(const std::string& s) {
  return s.size() >= 2 && s[s.size() - 2] == '\r' && s.back() == '\n';
}

}  // namespace

loaded_text text_from_file_bytes(std::string_view file_bytes, merge_base* base) {
  // Read in pieces that stay in the first-level cache between being searched
  // and being copied, so the file passes through memory once.
  constexpr size_t PIECE = 8192;
  const char* p = file_bytes.data();
  const size_t n = file_bytes.size();
  loaded_text result;
  std::string& text = result.text;
  text.reserve(n + 2);
  base_builder fingerprints(file_bytes, base);
  size_t read = 0;
  while (read < n) {
    const size_t to = n - read > PIECE ? read + PIECE : n;
    const size_t stop = find_care(p, read, to, n);
    text.append(p + read, stop - read);
    read = stop;
    if (stop == to) {
      fingerprints.passed(read);
      continue;
    }
    if (p[stop] == CTRL_Z) break;
    text.append("\r\n");  // a CR without its LF
    ++read;
  }
  fingerprints.finish(read);
  result.tail.assign(file_bytes.substr(read));
  // Every CR in the text now ends a line, so a text that does not end in
  // CR LF has a last line without an end.
  if (!text.empty() && !ends_with_line_end(text)) text.append("\r\n");
  return result;
}

std::string file_bytes_from_text(std::string text, std::string_view tail) {
  text.append(tail);
  return text;
}

}  // namespace sy
