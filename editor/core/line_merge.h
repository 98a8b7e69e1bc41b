#pragma once
// Saving over another program's changes without losing them.
//
// The input method writes its own tables while the editor has them open (a
// chosen automatic phrase is stored at once). When the file on disk changed
// since it was loaded, a save merges line by line, three ways: the text as
// loaded (the base), the file as it is now, and the user's text. Changes on
// different lines combine; where both changed the same lines differently the
// user's lines stand and the caller is told.
//
// Lines are compared as the editor shows them: a line ends at a CR, an LF
// right after it belongs to that end, and the text ends at the first 0x1A.
// Line ends themselves are not compared. Bytes are bytes: a raw byte that the
// editor shows as a stand-in is compared and written as that byte.
//
// Of the loaded text only a fingerprint per line is kept, not the bytes: on a
// large table that is about half the memory (8 bytes a line against some 15),
// and a merge never writes a line of the base: each line it writes comes from
// the file on disk or from the user's text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sy {

// What is kept of the text as loaded.
struct merge_base {
  uint64_t file_size = 0;       // bytes of the file as read
  uint64_t file_hash = 0;       // fingerprint of all of them: the quick "nothing changed"
  std::vector<uint64_t> lines;  // one fingerprint per line shown, its line end left out
  uint64_t tail_size = 0;       // the bytes from the first 0x1A on, never shown
  uint64_t tail_hash = 0;

  bool operator==(const merge_base& o) const {
    return file_size == o.file_size && file_hash == o.file_hash && lines == o.lines && tail_size == o.tail_size &&
           tail_hash == o.tail_hash;
  }
  bool operator!=(const merge_base& o) const { return !(*this == o); }
};

// The base of a file whose raw bytes, as read, are `loaded_file_bytes`.
merge_base make_merge_base(std::string_view loaded_file_bytes);

// A stable form of a base (the same on every system and in every later
// version that reads it), and the base back from it. Reading checks the
// whole form: anything cut short, lengthened or altered gives nullopt.
std::string merge_base_to_bytes(const merge_base& base);
std::optional<merge_base> merge_base_from_bytes(std::string_view bytes);

// True when `file_bytes` shows the same text as the base, with the same part
// after 0x1A: saving the user's text over it loses nothing of anybody's.
// Differences in line ends alone do not count, a save writes CR LF anyway.
bool same_as_base(const merge_base& base, std::string_view file_bytes);

struct line_merge_result {
  std::string bytes;  // the whole file to write: the merged text, then the part after 0x1A

  // What the other program changed against the base, in lines: a changed
  // line counts as one removed and one added.
  size_t lines_added = 0;
  size_t lines_removed = 0;

  // Places where both sides changed the same lines differently. The user's
  // lines stand there in `bytes`; every other change of both sides is kept.
  size_t conflicts = 0;
  size_t conflict_line = 0;        // the first one's first line in the user's text, from 1
  std::string conflict_user_line;  // the user's line there, without its end ("" when the user removed it)
  std::string conflict_disk_line;  // the other program's line there ("" when it removed it)
};

// Merges the user's text (`user_text`, the bytes exactly as the editor holds
// them, and `user_tail`, the part after 0x1A the editor writes back after
// them) with the file's raw bytes now on disk, against `base`.
//
// Every line the result takes from the user's text is written exactly as the
// user has it, line end included; a line taken from the disk gets CR LF, as
// any line the editor loads. A line that ends the user's text without a line
// end gains CR LF when lines of the disk follow it.
line_merge_result merge_lines(const merge_base& base, std::string_view disk_file_bytes, std::string_view user_text,
                              std::string_view user_tail);

}  // namespace sy
