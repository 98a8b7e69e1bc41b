#pragma once
// Real files for the Wine tests: a fresh directory per test, removed with
// everything in it afterwards, and whole-file reads and writes that do not go
// through the code under test. Paths are GBK, as the tests' literals are;
// the files are reached through the wide API, so a Chinese path works
// whatever the system's code page.
#include "common/win/disk/repair.h"
#include "common/win/disk/save_steps.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sy_test {

// A new empty directory below the temporary directory, named after `prefix`,
// the process and a counter; removed on destruction with all it holds
// (read-only files included).
class temp_directory {
 public:
  explicit temp_directory(const std::string& prefix = "sy_test_");
  ~temp_directory();
  temp_directory(const temp_directory&) = delete;
  temp_directory& operator=(const temp_directory&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

// Deletes a directory and everything below it, read-only files too.
void remove_tree(const std::string& directory);
// The names in a directory, sorted, without "." and "..".
std::vector<std::string> names_in(const std::string& directory);

// The file's bytes, or nothing when it cannot be opened.
std::optional<std::string> file_contents(const std::string& path);
// The file's bytes, or "<missing>" when it cannot be opened.
std::string read_file(const std::string& path);
// Writes the whole file; false when it cannot.
bool write_file(const std::string& path, const std::string& bytes);

// The same, but a file that cannot be read or written fails the test.
void make_dir(const std::string& path);
void write_bytes(const std::string& path, const std::string& bytes);
std::string read_bytes(const std::string& path);

uint64_t write_time_of(const std::string& path);  // 0 when unknown
void set_write_time(const std::string& path, uint64_t time);
bool file_exists(const std::string& path);

}  // namespace sy_test

namespace sy_test {

// The piece that tests walking a save's steps save in: a few journal blocks.
// A table of tens of KiB then takes as many steps, and is left in the same
// states, as one of MiB in the programs' pieces, for a fraction of the bytes
// moved.
constexpr size_t SMALL_SAVE_PIECE = 16 * 1024;

// This process saves and repairs in `bytes` pieces while it lives, in those
// of before again after; set() is false where the size was refused.
class small_save_pieces {
 public:
  explicit small_save_pieces(size_t bytes = SMALL_SAVE_PIECE)
      : before_(sy::save_piece()), set_(sy::set_save_piece(bytes)) {}
  ~small_save_pieces() { sy::set_save_piece(before_); }
  small_save_pieces(const small_save_pieces&) = delete;
  small_save_pieces& operator=(const small_save_pieces&) = delete;
  bool set() const { return set_; }

 private:
  size_t before_;
  bool set_;
};

// Leaves `path` as a save of `new_content` over `old_content` leaves it when
// the save fails halfway and cannot put the old content back at once: the
// file neither old nor new, its journal beside it, armed for the next
// repair. Reached through the save's test seam, step by step; a shorter new
// content tears even a small file (written, not yet cut). Fails the test
// where no step gave that.
void leave_torn_save(const std::string& path, const std::string& old_content, const std::string& new_content);

// After a process that held `path` was killed: returns once the system has
// closed its handles (Wine closes them after the process is reported ended),
// so that a file that vanishes with its last handle is gone. True when the
// file is there then; a file still held after 10 s counts as there.
bool there_once_released(const std::string& path);

// Saves `bytes` as the whole file, whatever it holds now, through the
// programs' one update routine: 0 or the error. `journal_path`: where the
// old content is when it could not be put back.
DWORD save_whole(const std::wstring& path, std::string_view bytes, std::wstring* journal_path = nullptr,
                 const sy::kept_copy_teller& tell = {});

}  // namespace sy_test
