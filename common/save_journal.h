#pragma once
// The journal of a save in place, as it lies on disk: the file's old bytes,
// then a trailer that says what the save was about to write. From the trailer
// and the file as it is now, `journal_judge` tells whether the file holds
// what that save can have left (and so may get its old bytes back) or
// something another program wrote since.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sy {

// The unit of the trailer's fingerprints. A save writes whole multiples of
// it from the start of the file, and a power cut loses whole pages of it, so
// every block of what a save left holds either the old or the new bytes.
constexpr uint64_t JOURNAL_BLOCK = 4096;

struct journal_trailer {
  uint32_t volume = 0;  // the file's identity: volume serial number ...
  uint64_t index = 0;   // ... and file ID
  uint64_t old_size = 0;
  uint64_t new_size = 0;
  uint64_t saved_at = 0;         // FILETIME (UTC) of the save
  std::vector<uint64_t> prints;  // hash64 of each block of the new content
};

journal_trailer make_trailer(uint32_t volume, uint64_t index, uint64_t old_size, std::string_view new_content,
                             uint64_t saved_at);

// The trailer as it follows the old bytes: magic, the fields, the prints,
// its own length and a fingerprint of all of it before that last word.
std::string trailer_bytes(const journal_trailer& trailer);

// How many bytes at the end of a journal of `journal_size` bytes the trailer
// takes, from the journal's last 16 bytes; 0 when they end no trailer.
uint64_t trailer_length(std::string_view last_16, uint64_t journal_size);

// The trailer in `bytes` (the journal's last trailer_length bytes), or
// nothing when it is not one whole, consistent trailer: a save that never
// finished its journal had not touched the file.
std::optional<journal_trailer> parse_trailer(std::string_view bytes, uint64_t journal_size);

enum class journal_verdict { old_content, new_content, mixed, other };

// Judges a file against a trailer, fed with the file from its start.
class journal_judge {
 public:
  journal_judge(const journal_trailer& trailer, uint64_t file_size);

  // False when no write of that save leaves this size: growing, it passes
  // from the old size to the new; shrinking, it cuts the file only once the
  // new content is whole.
  bool size_fits() const { return fits_; }

  // The file's bytes from `at` (a multiple of JOURNAL_BLOCK), and the old
  // bytes at the same place, as many as lie below the old size. False as
  // soon as a block holds neither the old nor the new bytes.
  bool add(uint64_t at, std::string_view file, std::string_view old);

  journal_verdict verdict() const;

 private:
  const journal_trailer& trailer_;
  uint64_t size_;
  bool fits_;
  bool all_old_;
  bool all_new_;
};

}  // namespace sy
