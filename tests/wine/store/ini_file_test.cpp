// Loading and saving the settings file on the real file system. A file that
// exists but cannot be read must never look like an empty one, or the next
// save would replace the user's settings with defaults.
#include "common/win/gbk_text.h"
#include "common/win/disk/save.h"
#include "common/win/ini_file.h"

#include "tests/wine/support/files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sy_test::names_in;
using sy_test::read_file;
using sy_test::temp_directory;
using sy_test::write_file;

// The last line has no line end and ';' starts a comment line, so the byte-for-byte comparisons
// below also cover a file that ends inside a line.
const std::string SETTINGS = "[状态栏]\r\n皮肤名称=w_fox.ini\r\n; kept\r\n[高级设置]\r\n自动调频=1";

TEST(repair_then_load_ini, absent_file_is_an_empty_document_without_error) {
  temp_directory dir;
  // Three cases: a missing file in an existing folder, a file in a missing folder, and an empty
  // path. Each must give error 0, an empty document, and the caller's default for every read.
  for (const std::string& path : {dir / "shuoyun.ini", dir / "no such dir\\shuoyun.ini", std::string()}) {
    SCOPED_TRACE(path);
    const sy::ini_load_result loaded = sy::repair_then_load_ini(sy::wide_from_gbk(path));
    EXPECT_EQ(loaded.error, 0u);
    EXPECT_EQ(loaded.document.bytes(), "");
    EXPECT_EQ(loaded.document.get_string("状态栏", "皮肤名称", "w_fox.ini"), "w_fox.ini");
  }
}

TEST(repair_then_load_ini, reads_every_byte_of_a_chinese_named_file) {
  temp_directory dir;
  // The name holds GBK characters, so the load must open the file through the wide path from
  // wide_from_gbk.
  const std::string path = dir / "朔云设置淺.ini";
  const std::string bytes = SETTINGS + std::string(70000, ';');  // more than one read
  ASSERT_TRUE(write_file(path, bytes));
  const sy::ini_load_result loaded = sy::repair_then_load_ini(sy::wide_from_gbk(path));
  EXPECT_EQ(loaded.error, 0u);
  // The whole byte string is compared, so a loader that kept only its first read would fail here.
  EXPECT_EQ(loaded.document.bytes(), bytes);
  // The semicolons join the unterminated last line, so its value reads "1;;;…"; get_int must take
  // only the leading digits to return 1.
  EXPECT_EQ(loaded.document.get_int("高级设置", "自动调频", 0), 1);
}

TEST(repair_then_load_ini, file_held_open_exclusively_is_an_error_not_an_empty_file) {
  temp_directory dir;
  const std::string path = dir / "shuoyun.ini";
  ASSERT_TRUE(write_file(path, SETTINGS));
  // Share mode 0 makes every other open fail while this handle lives, so the load cannot read the
  // file and must not report an empty document.
  const HANDLE holder = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const sy::ini_load_result loaded = sy::repair_then_load_ini(sy::wide_from_gbk(path));
  // The handle is closed before the checks so that read_file can open the file again.
  CloseHandle(holder);
  EXPECT_EQ(loaded.error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(read_file(path), SETTINGS);
}

TEST(repair_then_load_ini, directory_in_place_of_the_file_is_an_error) {
  temp_directory dir;
  ASSERT_TRUE(CreateDirectoryA((dir / "shuoyun.ini").c_str(), nullptr));
  // Opening a directory as a file fails with ERROR_ACCESS_DENIED, and the load must pass that
  // error on.
  EXPECT_EQ(sy::repair_then_load_ini(sy::wide_from_gbk(dir / "shuoyun.ini")).error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// Readers that share reading and writing (as the platform's profile reader
// does) must not be locked out while we read.
TEST(repair_then_load_ini, reads_while_others_read_and_write) {
  temp_directory dir;
  const std::string path = dir / "shuoyun.ini";
  ASSERT_TRUE(write_file(path, SETTINGS));
  // This handle has read and write access. The load's open succeeds only if its own share mode
  // allows both, and only if it asks for no access that this handle's sharing forbids.
  const HANDLE other = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  const sy::ini_load_result loaded = sy::repair_then_load_ini(sy::wide_from_gbk(path));
  CloseHandle(other);
  EXPECT_EQ(loaded.error, 0u);
  EXPECT_EQ(loaded.document.bytes(), SETTINGS);
}

TEST(ini_document_on_disk, writes_the_changed_document_back_whole) {
  temp_directory dir;
  const std::string path = dir / "shuoyun.ini";
  ASSERT_TRUE(write_file(path, SETTINGS));
  sy::ini_load_result loaded = sy::repair_then_load_ini(sy::wide_from_gbk(path));
  ASSERT_EQ(loaded.error, 0u);
  // One existing key is changed and one new section with a key is added, so the saved bytes differ
  // from what was read.
  loaded.document.write_string("状态栏", "皮肤名称", "b.ini");
  loaded.document.write_string("系统设置", "候选项数", "5");

  EXPECT_EQ(sy_test::save_whole(sy::wide_from_gbk(path), loaded.document.bytes()), 0u);
  EXPECT_EQ(read_file(path), loaded.document.bytes());
  EXPECT_EQ(sy::repair_then_load_ini(sy::wide_from_gbk(path)).document.get_string("系统设置", "候选项数", ""), "5");
  // The save must leave nothing but the file itself in the folder.
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"shuoyun.ini"});
}

TEST(ini_document_on_disk, failure_is_reported_and_the_file_kept) {
  temp_directory dir;
  const std::string path = dir / "shuoyun.ini";
  ASSERT_TRUE(write_file(path, SETTINGS));
  // With the read-only attribute set, opening the file for writing fails with ERROR_ACCESS_DENIED,
  // and the old content must stay.
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  sy::ini_document document = sy::ini_document::from_bytes(SETTINGS);
  document.write_string("高级设置", "自动调频", "0");

  EXPECT_EQ(sy_test::save_whole(sy::wide_from_gbk(path), document.bytes()), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(read_file(path), SETTINGS);
  // A folder that does not exist gives ERROR_PATH_NOT_FOUND rather than a created path.
  EXPECT_EQ(sy_test::save_whole(sy::wide_from_gbk(dir / "gone\\shuoyun.ini"), document.bytes()), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// Another program's write that lands between our read and our write is not
// overwritten: the save looks at the file under the handle that writes it.
TEST(save_if_unchanged, writes_only_over_the_content_it_was_given) {
  // Because the size matches, a check that compared sizes alone would miss this change.
  const std::string other = SETTINGS.substr(0, SETTINGS.size() - 1) + "0";  // same size, last byte differs
  const std::string grown = SETTINGS + "\r\n";
  struct row {
    const char* name;
    const char* on_disk;  // null: no file
    std::string expected;
    bool held_open;  // by a reader that lets others write, as the input method does: written in place
    // True when the file no longer held the expected bytes, so the save wrote nothing.
    bool changed;
  } rows[] = {
      {"as read", SETTINGS.c_str(), SETTINGS, false, false},
      {"as read, held open", SETTINGS.c_str(), SETTINGS, true, false},
      {"one byte other", other.c_str(), SETTINGS, false, true},
      {"one byte other, held open", other.c_str(), SETTINGS, true, true},
      {"grown", grown.c_str(), SETTINGS, false, true},
      {"still missing", nullptr, "", false, false},
      {"deleted since", nullptr, SETTINGS, false, true},
      {"created since", SETTINGS.c_str(), "", false, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    temp_directory dir;
    const std::string path = dir / "shuoyun.ini";
    if (r.on_disk) {
      ASSERT_TRUE(write_file(path, r.on_disk));
    }
    HANDLE holder = INVALID_HANDLE_VALUE;
    if (r.held_open) {
      holder = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
      ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    }
    sy::ini_document document = sy::ini_document::from_bytes(r.expected);
    document.write_string("系统设置", "候选项数", "9");
    // The third argument is the content the caller last read. The save writes only if the disk
    // still holds exactly that, with no file counting as "".
    const sy::save_outcome saved = sy::save_if_unchanged(sy::wide_from_gbk(path), document.bytes(), r.expected);
    EXPECT_EQ(saved.error, 0u);
    const bool changed = saved.changed;
    if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
    EXPECT_EQ(changed, r.changed);
    // For example, "one byte other" must leave `other` on disk, while "still missing" must create
    // the file with the new document. A missing file is expected to read as "<missing>".
    EXPECT_EQ(read_file(path), r.changed ? (r.on_disk ? r.on_disk : "<missing>") : document.bytes());
    // The file must remain unless none existed and the save declined; either way, no companion
    // file is left behind.
    EXPECT_EQ(names_in(dir.path()), r.on_disk || !r.changed ? std::vector<std::string>{"shuoyun.ini"}
                                                            : std::vector<std::string>{});
  }
}

}  // namespace
