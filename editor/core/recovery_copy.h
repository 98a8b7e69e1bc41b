#pragma once
// The editor's recovery copies: what it keeps of unsaved edits outside the
// edited file, so that a logoff, a restart for updates, a kill or a crash
// loses at most the last few seconds of typing.
//
// Each edited file has two copies, found by a name derived from its full
// path (recovery_key):
// - the base copy, written once per load: the file's bytes after the first
//   0x1A, which the text area never shows, and the editor's record of the
//   text as loaded, which a later save merges against;
// - the text copy, written again after each pause in typing: the text
//   exactly as the text area holds it, as UTF-16, so that a character GBK
//   cannot hold and the stand-ins of raw bytes come back as they were.
// Both carry the same header: a magic word, the format version, which of the
// two it is, the number of the load they belong to (a text copy goes only
// with the base copy of its load), the time, the file's normalised full path,
// the payload's length and a checksum of path and payload. A copy that fails
// any of these checks is no copy of ours for this file.
//
// Portable: no windows.h. The caller gives paths and times as they are.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sy {

inline constexpr uint32_t RECOVERY_FORMAT_VERSION = 1;

enum class recovery_part : uint32_t { text = 1, base = 2 };

// Sixteen hex digits derived from the normalised full path (upper case, as
// the file system compares names), the same on every run.
std::string recovery_key(std::u16string_view normalised_path);

// The bytes that stand before the payload in a copy for `path`. A large text
// is copied once, straight behind this room, and sealed there.
size_t recovery_header_size(std::u16string_view path);

// Fills the first recovery_header_size(path) bytes of `copy` with the header;
// the payload already stands behind them.
void seal_recovery_copy(std::string& copy, recovery_part part, uint64_t load_id, uint64_t time,
                        std::u16string_view path);

// A whole copy made in one step.
std::string make_recovery_copy(recovery_part part, uint64_t load_id, uint64_t time, std::u16string_view path,
                               std::string_view payload);

struct recovery_copy {
  recovery_part part = recovery_part::text;
  uint64_t load_id = 0;
  uint64_t time = 0;
  std::u16string path;
  std::string_view payload;  // into the bytes that were opened
};

// The copy in `bytes`, or nothing when they are not a complete, undamaged
// copy of this version: too short, cut off, another version or kind of file,
// a checksum that does not match.
std::optional<recovery_copy> open_recovery_copy(std::string_view bytes);

// Text payload: UTF-16 little-endian, as the text area holds it.
void append_text_payload(std::string& out, std::u16string_view text);
std::optional<std::u16string> text_from_payload(std::string_view payload);  // nothing: an odd length

// Base payload: the tail's length, the tail, then the merge base's bytes.
std::string base_payload(std::string_view tail, std::string_view merge_base_bytes);
struct base_parts {
  std::string_view tail;
  std::string_view merge_base_bytes;
};
std::optional<base_parts> split_base_payload(std::string_view payload);

}  // namespace sy
