// The editor's Win32 adapters against the system itself: code page 936 one
// character at a time, and reading and recognising a file on disk.
#include "common/win/gbk_text.h"
#include "common/win/disk/save.h"
#include "common/win/disk/update.h"
#include "editor/cp936_win.h"
#include "tests/wine/support/files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

using sy_test::temp_directory;

TEST(cp936_adapter, decodes_only_pairs_that_are_characters) {
  struct pair_case {
    const char* name;
    unsigned char lead, trail;
    char16_t expected;
  };
  const pair_case cases[] = {
      {"first GB2312 hanzi", 0xB0, 0xA1, 0x554A},
      {"GBK extension", 0x81, 0x40, 0x4E02},
      {"full-width comma", 0xA3, 0xAC, 0xFF0C},
      {"trail 0x7F is never a trail", 0x81, 0x7F, 0},
      {"0xFF is never a trail", 0x81, 0xFF, 0},
      {"user-defined area, which round-trips", 0xA2, 0xA0, 0xE585},
  };
  for (const pair_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sy::cp936_decode_pair(c.lead, c.trail), c.expected);
  }
}

TEST(cp936_adapter, encodes_characters_and_refuses_what_gbk_lacks) {
  struct char_case {
    const char* name;
    char16_t ch;
    std::string bytes;  // empty: refused
  };
  const char_case cases[] = {
      {"ASCII", u'a', "a"},
      {"hanzi", 0x6C49, "\xBA\xBA"},
      {"euro sign, the single byte 0x80 of code page 936", 0x20AC, "\x80"},
      {"Hangul syllable", 0xAC00, ""},
      {"pinyin letter", 0x0101, "\xA8\xA1"},
      {"capital A with macron, which a best fit would make A", 0x0100, ""},
      {"lone surrogate", 0xD800, ""},
  };
  for (const char_case& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned char out[2] = {};
    const int n = sy::cp936_encode_char(c.ch, out);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), size_t(n)), c.bytes);
  }
}

// The codec built on the system decodes every double-byte character the
// system knows as the system does, and gives every byte string back.
TEST(cp936_adapter, codec_agrees_with_the_system_and_round_trips_every_pair) {
  const sy::gbk_codec& codec = sy::cp936_codec();
  int characters = 0;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      const std::string pair{char(lead), char(trail)};
      const std::u16string decoded = codec.decode(pair);
      const char16_t system = sy::cp936_decode_pair(lead, trail);
      if (decoded.size() == 1) {
        ++characters;
        EXPECT_EQ(decoded[0], system) << std::hex << lead << " " << trail;
      }
      const sy::gbk_codec::encode_result back = codec.encode(decoded);
      ASSERT_TRUE(back.ok()) << std::hex << lead << " " << trail;
      EXPECT_EQ(back.bytes, pair) << std::hex << lead << " " << trail;
    }
  }
  EXPECT_GT(characters, 21000);  // GBK holds 21886 double-byte characters
}

class disk_file_adapter : public testing::Test {
 protected:
  temp_directory dir;
};

TEST_F(disk_file_adapter, reads_every_byte) {
  const std::string path = dir / "shuoyun.usr";
  std::string bytes = std::string("a\0b\x1A\r\n", 6);
  for (int i = 0; i < 3000000; ++i) bytes += char('a' + i % 26);  // several read pieces
  sy_test::write_bytes(path, bytes);
  const sy::file_read read = sy::repair_then_read(sy::wide_from_gbk(path), sy::read_sharing::others_read);
  ASSERT_EQ(read.error, 0u);
  EXPECT_TRUE(read.bytes == bytes);
}

TEST_F(disk_file_adapter, reports_the_system_error_and_no_bytes) {
  const std::string locked = dir / "locked.usr";
  sy_test::write_bytes(locked, "text");
  // Another program has it open for writing: reading it now could see half a write.
  HANDLE writer = CreateFileA(locked.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  struct error_case {
    const char* name;
    std::string path;
    DWORD error;
  };
  const error_case cases[] = {
      {"missing file", dir / "none.usr", ERROR_FILE_NOT_FOUND},
      {"missing directory", dir / "none\\shuoyun.usr", ERROR_PATH_NOT_FOUND},
      {"open for writing elsewhere", locked, ERROR_SHARING_VIOLATION},
      // Windows refuses to open it; Wine would give an empty file.
      {"a directory", dir.path(), ERROR_ACCESS_DENIED},
  };
  for (const error_case& c : cases) {
    SCOPED_TRACE(c.name);
    const sy::file_read read = sy::repair_then_read(sy::wide_from_gbk(c.path), sy::read_sharing::others_read);
    EXPECT_EQ(read.error, c.error);
    EXPECT_TRUE(read.bytes.empty());
  }
  CloseHandle(writer);
}

// The editor opens a file at and past the classic limit of 260 characters
// as the save writes it: one path form for both.
TEST_F(disk_file_adapter, opens_paths_of_259_260_and_300_characters) {
  std::string sub = dir.path();
  while (sub.size() + 1 + 60 < 245) {
    sub += "\\" + std::string(60, 'd');
    ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr)) << sub;
  }
  for (size_t length : {259u, 260u, 300u}) {
    SCOPED_TRACE(length);
    const std::string path = sub + "\\" + std::string(length - sub.size() - 1 - 4, 'n') + ".usr";
    ASSERT_EQ(path.size(), length);
    const std::wstring wide = sy::wide_from_gbk(path);
    ASSERT_EQ(sy_test::save_whole(wide, "aaaa 工\r\n"), 0u);
    const sy::file_read read = sy::repair_then_read(wide, sy::read_sharing::others_read);
    EXPECT_EQ(read.error, 0u);
    EXPECT_EQ(read.bytes, "aaaa 工\r\n");
  }
}

// The file's identity on its volume; 0 when it cannot be opened.
uint64_t file_index_of(const std::string& path) {
  HANDLE file = CreateFileW(sy::wide_from_gbk(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info{};
  GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  return uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
}

// The editor saves a merge only over the content it merged with, and looks
// at it through the handle that writes, which nobody else may write through
// meanwhile: the file is then written in place, never replaced.
TEST(save_over_expected_content, writes_only_over_what_was_expected) {
  const std::string LOADED = "aa 工\r\nbb 了\r\n";
  const std::string SAVED = "aa 工\r\nbx 了\r\n";
  enum class meanwhile { nothing, appended, same_size_other_bytes, deleted, held_for_writing };
  struct expect_case {
    const char* name;
    meanwhile what;
    DWORD result;
    bool changed;  // the file did not hold what was expected: nothing written
  };
  const expect_case cases[] = {
      {"holds what was expected", meanwhile::nothing, 0, false},
      {"another program appended", meanwhile::appended, 0, true},
      {"same size, other bytes", meanwhile::same_size_other_bytes, 0, true},
      {"deleted", meanwhile::deleted, 0, true},
      {"another program holds it for writing", meanwhile::held_for_writing, DWORD(ERROR_SHARING_VIOLATION), false},
  };
  for (const expect_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_directory dir;
    const std::string path = dir / "shuoyun.usr";
    sy_test::write_bytes(path, LOADED);
    const uint64_t identity = file_index_of(path);
    std::string now = LOADED;
    HANDLE holder = INVALID_HANDLE_VALUE;
    switch (c.what) {
      case meanwhile::nothing: break;
      case meanwhile::appended: now += "cc 在\r\n"; break;
      case meanwhile::same_size_other_bytes: now = "aa 工\r\nbo 了\r\n"; break;
      case meanwhile::deleted: now.clear(); break;
      case meanwhile::held_for_writing:
        holder = CreateFileW(sy::wide_from_gbk(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        break;
    }
    if (c.what == meanwhile::deleted) {
      ASSERT_TRUE(DeleteFileW(sy::wide_from_gbk(path).c_str()));
    } else if (now != LOADED) {
      sy_test::write_bytes(path, now);
    }

    const sy::save_outcome saved = sy::save_if_unchanged(sy::wide_from_gbk(path), SAVED, LOADED);
    EXPECT_EQ(saved.error, c.result);
    EXPECT_EQ(saved.changed, c.changed);
    if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
    if (c.result == 0 && !c.changed) {
      EXPECT_EQ(sy_test::read_bytes(path), SAVED);
      EXPECT_EQ(file_index_of(path), identity);  // written in place
    } else if (c.what == meanwhile::deleted) {
      EXPECT_FALSE(sy_test::file_exists(path));
    } else {
      EXPECT_EQ(sy_test::read_bytes(path), now);
    }
    EXPECT_EQ(sy_test::names_in(dir.path()).size(), c.what == meanwhile::deleted ? 0u : 1u);  // nothing of ours left
  }
}

}  // namespace
