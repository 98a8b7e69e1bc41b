/*
 * Encodes, decodes and checks the trailer of a save journal. make_trailer takes a hash64 of each
 * JOURNAL_BLOCK of the new content, and trailer_bytes writes it all little-endian after the magic.
 * A reader calls trailer_length on the journal's last 16 bytes, then parse_trailer on that many
 * bytes. It then feeds the file block by block to journal_judge::add and asks verdict last.
 */
#include "common/save_journal.h"

#include "common/hash64.h"

#include <algorithm>
#include <cstring>

namespace sy {

namespace {

// No terminating zero; it is always compared by its eight bytes.
constexpr char MAGIC[8] = {'S', 'Y', 'J', 'R', 'N', 'L', '0', '1'};
// magic, volume, index, old size, new size, time, block count, length, check
constexpr uint64_t FIXED_LENGTH = 8 + 4 + 8 * 5 + 8 + 8;
// trailer_length refuses anything longer, so a damaged length word cannot ask for a huge read.
constexpr uint64_t LONGEST = uint64_t(64) << 20;  // the prints of a 32 GB file

// Little-endian, whatever the machine that reads what another wrote.
template <typename T>
void put(std::string& out, T value) {
  // The shift is done in 64 bits, so the 4-byte volume writes four bytes and the 8-byte fields
  // write eight.
  for (size_t i = 0; i < sizeof value; ++i) out += char(uint64_t(value) >> (8 * i));
}

template <typename T>
T take(const char*& in) {
  uint64_t value = 0;
  // Going through unsigned char keeps bytes of 0x80 and above from sign-extending into the higher
  // bits.
  for (size_t i = 0; i < sizeof(T); ++i) value |= uint64_t(static_cast<unsigned char>(in[i])) << (8 * i);
  in += sizeof(T);
  return T(value);
}

}  // namespace

journal_trailer make_trailer(uint32_t volume, uint64_t index, uint64_t old_size, std::string_view new_content,
                             uint64_t saved_at) {
  journal_trailer t{volume, index, old_size, new_content.size(), saved_at, {}};
  t.prints.reserve(size_t(new_content.size() / JOURNAL_BLOCK + 1));
  // The last block may be short: 10000 bytes give prints of 4096, 4096 and 1808 bytes. Empty
  // content gives no prints.
  for (size_t at = 0; at < new_content.size(); at += JOURNAL_BLOCK)
    t.prints.push_back(hash64(new_content.substr(at, JOURNAL_BLOCK)));
  return t;
}

std::string trailer_bytes(const journal_trailer& t) {
  std::string out(MAGIC, sizeof MAGIC);
  put(out, t.volume);
  for (uint64_t word : {t.index, t.old_size, t.new_size, t.saved_at, uint64_t(t.prints.size())}) put(out, word);
  for (uint64_t print : t.prints) put(out, print);
  // The length counts itself and the 8-byte hash that follows, so it equals the finished trailer's
  // size: 68 fixed bytes plus 24 for three prints is 92.
  put(out, uint64_t(out.size() + 16));
  put(out, hash64(out));
  return out;
}

uint64_t trailer_length(std::string_view last_16, uint64_t journal_size) {
  if (last_16.size() != 16 || journal_size < FIXED_LENGTH) return 0;
  const char* at = last_16.data();
  const uint64_t length = take<uint64_t>(at);
  // At least the fixed 68 bytes, no more than the journal or LONGEST, and a whole number of 8-byte
  // prints after the fixed part.
  if (length < FIXED_LENGTH || length > journal_size || length > LONGEST || (length - FIXED_LENGTH) % 8 != 0) return 0;
  return length;
}

std::optional<journal_trailer> parse_trailer(std::string_view bytes, uint64_t journal_size) {
  // The length word must name exactly the span passed in.
  if (trailer_length(bytes.substr(bytes.size() < 16 ? 0 : bytes.size() - 16), journal_size) != bytes.size())
    return std::nullopt;
  const char* at = bytes.data() + bytes.size() - 8;
  if (bytes.compare(0, sizeof MAGIC, MAGIC, sizeof MAGIC) != 0 ||
      take<uint64_t>(at) != hash64(bytes.substr(0, bytes.size() - 8)))
    return std::nullopt;
  at = bytes.data() + sizeof MAGIC;
  journal_trailer t;
  t.volume = take<uint32_t>(at);
  t.index = take<uint64_t>(at);
  t.old_size = take<uint64_t>(at);
  t.new_size = take<uint64_t>(at);
  t.saved_at = take<uint64_t>(at);
  const uint64_t blocks = take<uint64_t>(at);
  // The prints must fill the rest of the trailer, their count must be the new size's blocks
  // rounded up (10000 gives 3), and the old bytes before the trailer must be exactly old_size.
  if (blocks != (bytes.size() - FIXED_LENGTH) / 8 || blocks != (t.new_size + JOURNAL_BLOCK - 1) / JOURNAL_BLOCK ||
      t.old_size != journal_size - bytes.size())
    return std::nullopt;
  t.prints.resize(size_t(blocks));
  for (uint64_t& print : t.prints) print = take<uint64_t>(at);
  return t;
}

journal_judge::journal_judge(const journal_trailer& trailer, uint64_t file_size)
    : trailer_(trailer),
      size_(file_size),
      fits_(trailer.new_size < trailer.old_size
                ? file_size == trailer.old_size || file_size == trailer.new_size
                : file_size >= trailer.old_size && file_size <= trailer.new_size),
      all_old_(file_size == trailer.old_size),
      all_new_(file_size == trailer.new_size) {}

bool journal_judge::add(uint64_t at, std::string_view file, std::string_view old) {
  const journal_trailer& t = trailer_;
  // Positions are absolute, while file and old start at `at`. The range must also lie below the
  // old size and within the old bytes supplied.
  const auto same_as_old = [&](uint64_t from, uint64_t to) {
    return to <= t.old_size && to - at <= old.size() && file.compare(from - at, to - from, old, from - at, to - from) == 0;
  };
  // The loop stops at the first block that fails.
  for (uint64_t start = at; fits_ && start < at + file.size(); start += JOURNAL_BLOCK) {
    const uint64_t end = std::min(start + JOURNAL_BLOCK, at + file.size());
    const bool is_old = same_as_old(start, end);
    // The new content's block, whole, then the old bytes after its end.
    const uint64_t new_end = std::min(start + JOURNAL_BLOCK, t.new_size);
    // With old 12000, new 10000 and a file of 12000, the block at 8192 is new when bytes 8192–9999
    // match the print and bytes 10000–11999 equal the old ones.
    const bool is_new = start < t.new_size && end >= new_end &&
                        hash64(file.substr(start - at, new_end - start)) == t.prints[size_t(start / JOURNAL_BLOCK)] &&
                        (end == new_end || same_as_old(new_end, end));
    fits_ = is_old || is_new;
    all_old_ = all_old_ && is_old;
    all_new_ = all_new_ && is_new;
  }
  return fits_;
}

journal_verdict journal_judge::verdict() const {
  // A shrinking save cuts the file only after the new content is flushed.
  const bool cut_early = trailer_.new_size < trailer_.old_size && size_ == trailer_.new_size && !all_new_;
  if (!fits_ || cut_early) return journal_verdict::other;
  // The verdict covers only the blocks given to add; a block never fed is not checked.
  return all_new_ ? journal_verdict::new_content : all_old_ ? journal_verdict::old_content : journal_verdict::mixed;
}

}  // namespace sy
