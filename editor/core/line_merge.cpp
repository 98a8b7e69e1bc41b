#include "editor/core/line_merge.h"

#include "common/hash64.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace sy {
namespace {

constexpr char CTRL_Z = 0x1A;

// Lines are told apart by the code base's one fingerprint, which a base kept
// on disk by one version shares with the next.
uint64_t fingerprint(std::string_view s) { return hash64(s); }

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
  // Counted first: a vector that grows by doubling would, for a moment, hold
  // the old and the new copy of millions of lines.
  size_t ends = 0;
  for (const char *p = text.data(), *end = p + text.size();
       (p = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p)))) != nullptr; ++p) {
    ++ends;
  }
  std::vector<uint64_t> result;
  result.reserve(ends + 1);
  line_walker walker(text);
  line_span line;
  while (walker.next(line)) result.push_back(fingerprint(walker.content(line)));
  return result;
}


// --- Finding what one side changed against the base. ---

// Base lines [base_begin, base_end) became the side's lines [side_begin, side_end).
struct hunk {
  size_t base_begin, base_end;
  size_t side_begin, side_end;
  bool inserts_only() const { return base_begin == base_end; }
};

// A change is taken to end where this many lines after a common line agree
// too (or a side ends): a single equal line, a blank one say, is no anchor.
constexpr size_t ANCHOR_LINES = 3;
// How far apart two anchors may be searched for before the rest counts as
// changed: a bound on memory when another program rewrote the file.
constexpr size_t RESYNC_LIMIT = size_t(1) << 18;
// Gaps of up to this many line pairs are aligned exactly (a table of 1 MB).
constexpr size_t EXACT_PAIRS = size_t(1) << 18;

bool anchored(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b, size_t p, size_t q, size_t a_end,
              size_t b_end) {
  for (size_t k = 1; k < ANCHOR_LINES; ++k) {
    if (p + k >= a_end || q + k >= b_end) return true;
    if (a[p + k] != b[q + k]) return false;
  }
  return true;
}

void add_hunk(std::vector<hunk>& out, size_t a0, size_t a1, size_t b0, size_t b1) {
  if (a0 != a1 || b0 != b1) out.push_back({a0, a1, b0, b1});
}

// The gap a[a0, a1) / b[b0, b1), which holds no anchor, as the fewest
// changes (a longest common subsequence) when it is small, else as one.
void align_gap(const std::vector<uint64_t>& a, size_t a0, size_t a1, const std::vector<uint64_t>& b, size_t b0,
               size_t b1, std::vector<hunk>& out) {
  const size_t n = a1 - a0, m = b1 - b0;
  if (n == 0 || m == 0 || n > EXACT_PAIRS / m) {  // divided: n * m could overflow a 32-bit size_t
    add_hunk(out, a0, a1, b0, b1);
    return;
  }
  // common[i][j]: the longest common subsequence of a[a0+i..a1) and b[b0+j..b1).
  std::vector<uint32_t> common((n + 1) * (m + 1), 0);
  auto at = [m](size_t i, size_t j) { return i * (m + 1) + j; };
  for (size_t i = n; i-- > 0;) {
    for (size_t j = m; j-- > 0;) {
      common[at(i, j)] = a[a0 + i] == b[b0 + j] ? common[at(i + 1, j + 1)] + 1
                                                 : std::max(common[at(i + 1, j)], common[at(i, j + 1)]);
    }
  }
  size_t i = 0, j = 0, open_i = 0, open_j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[a0 + i] == b[b0 + j] && common[at(i, j)] == common[at(i + 1, j + 1)] + 1) {
      add_hunk(out, a0 + open_i, a0 + i, b0 + open_j, b0 + j);
      open_i = ++i;
      open_j = ++j;
    } else if (j == m || (i < n && common[at(i + 1, j)] >= common[at(i, j + 1)])) {
      ++i;
    } else {
      ++j;
    }
  }
  add_hunk(out, a0 + open_i, a0 + n, b0 + open_j, b0 + m);
}

// What turns a into b, as hunks in order, each two separated by at least one
// common line. The common start and end are passed over first; in between,
// from each difference both sides are searched, one line further each step,
// for the nearest anchor, and the gap before it is aligned. Tables change by
// few lines scattered over millions, so this costs little more than reading.
std::vector<hunk> diff_lines(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
  std::vector<hunk> hunks;
  const size_t n = a.size(), m = b.size();
  size_t prefix = 0;
  while (prefix < n && prefix < m && a[prefix] == b[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < n - prefix && suffix < m - prefix && a[n - 1 - suffix] == b[m - 1 - suffix]) ++suffix;
  const size_t a_end = n - suffix, b_end = m - suffix;
  size_t i = prefix, j = prefix;
  while (i < a_end || j < b_end) {
    if (i < a_end && j < b_end && a[i] == b[j]) {
      ++i, ++j;
      continue;
    }
    size_t p = a_end, q = b_end;  // without an anchor, all the rest differs
    // A line's first place since the difference. Made anew each time: clearing
    // a map that once grew large costs its whole size again.
    std::unordered_map<uint64_t, size_t> seen_a, seen_b;
    for (size_t step = 0; step < RESYNC_LIMIT; ++step) {
      const bool more_a = i + step < a_end, more_b = j + step < b_end;
      if (!more_a && !more_b) break;
      if (more_a) {
        const size_t x = i + step;
        seen_a.emplace(a[x], x);
        const auto match = seen_b.find(a[x]);
        if (match != seen_b.end() && anchored(a, b, x, match->second, a_end, b_end)) {
          p = x, q = match->second;
          break;
        }
      }
      if (more_b) {
        const size_t y = j + step;
        seen_b.emplace(b[y], y);
        const auto match = seen_a.find(b[y]);
        if (match != seen_a.end() && anchored(a, b, match->second, y, a_end, b_end)) {
          p = match->second, q = y;
          break;
        }
      }
    }
    align_gap(a, i, p, b, j, q, hunks);
    i = p, j = q;
  }
  return hunks;
}

// --- Combining both sides' changes. ---

// The user's lines [user_begin, user_end) give way to the disk's lines
// [disk_begin, disk_end).
struct splice {
  size_t user_begin, user_end;
  size_t disk_begin, disk_end;
};

// Where both sides changed the same lines differently.
struct conflicts_found {
  size_t count = 0;
  size_t user_begin = 0, user_end = 0;  // the first one's lines on each side
  size_t disk_begin = 0, disk_end = 0;
};

// One side's lines, as their fingerprints, held as little as possible: the
// base's and those of the side's changes. A line outside every change is the
// base line it was matched with.
class side_lines {
 public:
  side_lines(const std::vector<uint64_t>& base, const std::vector<uint64_t>& side) : base_(base) {
    hunks = diff_lines(base, side);
    for (const hunk& h : hunks) changed_.insert(changed_.end(), side.begin() + h.side_begin, side.begin() + h.side_end);
  }
  uint64_t operator[](size_t line) const {
    // The last change that begins at or before the line.
    auto after = std::upper_bound(hunks.begin(), hunks.end(), line,
                                  [](size_t l, const hunk& h) { return l < h.side_begin; });
    if (after == hunks.begin()) return base_[line];
    const size_t index = size_t(after - hunks.begin()) - 1;
    const hunk& h = hunks[index];
    if (line < h.side_end) return changed_[changed_before(index) + (line - h.side_begin)];
    return base_[line - h.side_end + h.base_end];
  }

  std::vector<hunk> hunks;

 private:
  size_t changed_before(size_t index) const {
    if (starts_.empty()) {
      starts_.reserve(hunks.size());
      size_t sum = 0;
      for (const hunk& h : hunks) starts_.push_back(sum), sum += h.side_end - h.side_begin;
    }
    return starts_[index];
  }
  const std::vector<uint64_t>& base_;
  std::vector<uint64_t> changed_;
  mutable std::vector<size_t> starts_;
};

bool same_lines(const side_lines& a, size_t a0, size_t a1, const side_lines& b, size_t b0, size_t b1) {
  if (a1 - a0 != b1 - b0) return false;
  for (size_t i = 0; i < a1 - a0; ++i) {
    if (a[a0 + i] != b[b0 + i]) return false;
  }
  return true;
}

// The side's lines standing for base lines [from, to), given the side's hunks
// [first, last) that lie in them and its offset before them.
std::pair<size_t, size_t> side_range(const std::vector<hunk>& hunks, size_t first, size_t last, size_t from,
                                     size_t to, int64_t offset) {
  if (first == last) return {size_t(int64_t(from) + offset), size_t(int64_t(to) + offset)};
  return {hunks[first].side_begin - (hunks[first].base_begin - from), hunks[last - 1].side_end + (to - hunks[last - 1].base_end)};
}

std::vector<splice> combine(const side_lines& disk_lines, const side_lines& user_lines, conflicts_found& conflicts) {
  const std::vector<hunk>& theirs = disk_lines.hunks;
  const std::vector<hunk>& ours = user_lines.hunks;
  std::vector<splice> splices;
  size_t t = 0, o = 0;
  int64_t their_offset = 0, our_offset = 0;  // side line - base line after the hunks passed
  while (t < theirs.size() || o < ours.size()) {
    const hunk* th = t < theirs.size() ? &theirs[t] : nullptr;
    const hunk* oh = o < ours.size() ? &ours[o] : nullptr;
    // Both sides add lines at one place and change none: keep both, each
    // line once; the other program's, written first, come first.
    if (th && oh && th->inserts_only() && oh->inserts_only() && th->base_begin == oh->base_begin) {
      const size_t d0 = th->side_begin, d1 = th->side_end, u0 = oh->side_begin, u1 = oh->side_end;
      const size_t dn = d1 - d0, un = u1 - u0;
      const bool user_holds_disk = un >= dn && (same_lines(user_lines, u0, u0 + dn, disk_lines, d0, d1) ||
                                                same_lines(user_lines, u1 - dn, u1, disk_lines, d0, d1));
      const bool disk_holds_user = dn > un && (same_lines(disk_lines, d0, d0 + un, user_lines, u0, u1) ||
                                               same_lines(disk_lines, d1 - un, d1, user_lines, u0, u1));
      if (disk_holds_user) {
        splices.push_back({u0, u1, d0, d1});
      } else if (!user_holds_disk) {
        splices.push_back({u0, u0, d0, d1});
      }
      their_offset = int64_t(th->side_end) - int64_t(th->base_end);
      our_offset = int64_t(oh->side_end) - int64_t(oh->base_end);
      ++t, ++o;
      continue;
    }
    // The next change in base order; lines added before a changed line come first.
    bool start_with_theirs = !oh || (th && (th->base_begin < oh->base_begin ||
                                            (th->base_begin == oh->base_begin && th->inserts_only())));
    const size_t first_t = t, first_o = o;
    size_t from, to;
    if (start_with_theirs) {
      from = th->base_begin, to = th->base_end, ++t;
    } else {
      from = oh->base_begin, to = oh->base_end, ++o;
    }
    // Every change of either side that reaches into these base lines joins them.
    if (from != to) {
      for (bool grew = true; grew;) {
        grew = false;
        for (; t < theirs.size() && theirs[t].base_begin < to; ++t) to = std::max(to, theirs[t].base_end), grew = true;
        for (; o < ours.size() && ours[o].base_begin < to; ++o) to = std::max(to, ours[o].base_end), grew = true;
      }
    }
    const auto disk_range = side_range(theirs, first_t, t, from, to, their_offset);
    const auto user_range = side_range(ours, first_o, o, from, to, our_offset);
    if (t > first_t && o == first_o) {
      splices.push_back({user_range.first, user_range.second, disk_range.first, disk_range.second});
    } else if (t > first_t && o > first_o &&
               !same_lines(disk_lines, disk_range.first, disk_range.second, user_lines, user_range.first,
                           user_range.second)) {
      // Both changed these lines, differently: the user's stand.
      if (conflicts.count++ == 0) {
        conflicts.user_begin = user_range.first, conflicts.user_end = user_range.second;
        conflicts.disk_begin = disk_range.first, conflicts.disk_end = disk_range.second;
      }
    }
    if (t > first_t) their_offset = int64_t(theirs[t - 1].side_end) - int64_t(theirs[t - 1].base_end);
    if (o > first_o) our_offset = int64_t(ours[o - 1].side_end) - int64_t(ours[o - 1].base_end);
  }
  return splices;
}

// Line `index` of `text` without its end; "" past the last.
std::string_view nth_line(std::string_view text, size_t index) {
  line_walker walker(text);
  line_span line;
  for (size_t i = 0; walker.next(line); ++i) {
    if (i == index) return walker.content(line);
  }
  return {};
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
  line_merge_result result;
  const size_t disk_text_end = text_end_of(disk_file_bytes);
  const std::string_view disk_text = disk_file_bytes.substr(0, disk_text_end);
  const std::string_view disk_tail = disk_file_bytes.substr(disk_text_end);

  std::vector<splice> splices;
  conflicts_found conflicts;
  {
    // One side's fingerprints at a time, each gone once its changes are
    // found; and all before the result is built.
    const side_lines disk_lines(base.lines, line_fingerprints(disk_text));
    const side_lines user_lines(base.lines, line_fingerprints(user_text));
    for (const hunk& h : disk_lines.hunks) {
      result.lines_added += h.side_end - h.side_begin;
      result.lines_removed += h.base_end - h.base_begin;
    }
    splices = combine(disk_lines, user_lines, conflicts);
  }

  // The user's conflicting line and the other program's, for the question.
  result.conflicts = conflicts.count;
  if (conflicts.count > 0) {
    result.conflict_line = conflicts.user_begin + 1;
    if (conflicts.user_begin < conflicts.user_end) result.conflict_user_line = nth_line(user_text, conflicts.user_begin);
    if (conflicts.disk_begin < conflicts.disk_end) result.conflict_disk_line = nth_line(disk_text, conflicts.disk_begin);
  }

  const bool tail_changed_on_disk = disk_tail.size() != base.tail_size || fingerprint(disk_tail) != base.tail_hash;
  const bool tail_changed_by_user = user_tail.size() != base.tail_size || fingerprint(user_tail) != base.tail_hash;
  const std::string_view tail = tail_changed_on_disk && !tail_changed_by_user ? disk_tail : user_tail;

  // The user's text with the other program's changes spliced in.
  std::string& out = result.bytes;
  out.reserve(user_text.size() + tail.size() + 2 * splices.size());
  line_walker user_walker(user_text);
  line_walker disk_walker(disk_text);
  line_span line;
  size_t user_line = 0, user_at = 0, copied = 0;
  size_t disk_line = 0;
  auto skip_user_to = [&](size_t wanted) {
    while (user_line < wanted && user_walker.next(line)) user_at = line.next, ++user_line;
  };
  for (const splice& s : splices) {
    skip_user_to(s.user_begin);
    out.append(user_text, copied, user_at - copied);
    skip_user_to(s.user_end);
    copied = user_at;
    if (s.disk_begin == s.disk_end) continue;
    // A user's last line without an end gets one before lines follow it.
    if (!out.empty() && out.back() != '\r' && !(out.back() == '\n' && out.size() >= 2 && out[out.size() - 2] == '\r')) {
      out.append("\r\n");
    }
    while (disk_line < s.disk_begin && disk_walker.next(line)) ++disk_line;
    while (disk_line < s.disk_end && disk_walker.next(line)) {
      out.append(disk_walker.content(line));
      out.append("\r\n");
      ++disk_line;
    }
  }
  out.append(user_text, copied, std::string_view::npos);
  out.append(tail);
  return result;
}

}  // namespace sy
