// Saving files on the real file system of the Wine prefix. After every save,
// failed or not, the file holds the complete old or the complete new content,
// and nothing of ours is left beside it.
#include "common/win/disk/file_identity.h"
#include "common/win/disk/repair.h"
#include "common/win/disk/save.h"
#include "common/win/disk/save_steps.h"
#include "common/win/disk/side_copy.h"
#include "common/win/gbk_text.h"
#include "common/win/ini_file.h"
#include "common/win/single_instance.h"

#include "tests/wine/support/files.h"
#include "tests/wine/support/windows.h"

#include <aclapi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using sy_test::names_in;
using sy_test::read_file;
using sy_test::temp_directory;
using sy_test::write_file;

const std::string OLD_CONTENT = "[状态栏]\r\n皮肤名称=w_fox.ini\r\n";

DWORD save(const std::string& path, std::string_view bytes, std::wstring* journal_path = nullptr) {
  return sy_test::save_whole(sy::wide_from_gbk(path), bytes, journal_path);
}

std::vector<std::string> only(const std::string& name) { return {name}; }

// Another holder of the file while we save, by the access it holds and the
// sharing it grants.
struct opener {
  const char* name;
  DWORD access;
  DWORD sharing;
};

class held_file {
 public:
  held_file(const std::string& path, const opener& how)
      : handle_(CreateFileW(sy::wide_from_gbk(path).c_str(), how.access, how.sharing, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~held_file() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// A save with nobody else holding the file, and under a reader that shares
// writing, as the input method holds its tables: either way the file is
// written in place, behind its journal.
const opener NOBODY{"nobody", 0, 0};
const opener SHARING_READER{"reader_sharing_writing", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE};

class save_way_test : public ::testing::TestWithParam<opener> {
 protected:
  // Holds the file as the parameter says, for the lifetime of the fixture.
  void hold(const std::string& path) {
    if (GetParam().access != 0) {
      holder_ = std::make_unique<held_file>(path, GetParam());
      ASSERT_TRUE(holder_->valid());
    }
  }
  std::unique_ptr<held_file> holder_;
};

TEST_P(save_way_test, replaces_the_whole_content_exactly) {
  const std::string contents[] = {
      std::string(100000, 'x'),                    // longer than before
      "a",                                         // shorter than before
      std::string("\0\r\r\n\xFF\x80 no end", 13),  // any bytes, no final line end
      "",                                          // nothing at all
  };
  temp_directory dir;
  const std::string path = dir / "shuoyun.ini";
  ASSERT_TRUE(write_file(path, OLD_CONTENT));
  hold(path);
  for (const std::string& content : contents) {
    EXPECT_EQ(save(path, content), 0u);
    EXPECT_EQ(read_file(path), content);
    EXPECT_EQ(names_in(dir.path()), only("shuoyun.ini")) << "a temporary file or copy was left";
  }
}

TEST_P(save_way_test, keeps_the_attributes_and_the_links) {
  temp_directory dir;
  const std::string path = dir / "shuoyun.ini";
  ASSERT_TRUE(write_file(path, OLD_CONTENT));
  const std::string link = dir / "link.ini";
  ASSERT_TRUE(CreateHardLinkA(link.c_str(), path.c_str(), nullptr)) << GetLastError();
  const DWORD attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), attributes));
  hold(path);

  EXPECT_EQ(save(path, "new"), 0u);
  EXPECT_EQ(read_file(path), "new");
  EXPECT_EQ(GetFileAttributesA(path.c_str()) & attributes, attributes);
  EXPECT_EQ(read_file(link), "new") << "the other name of the file still shows the old content";
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"link.ini", "shuoyun.ini"}));
}

TEST_P(save_way_test, gbk_names_with_a_backslash_byte) {
  // 淺 is 9C 5C in GBK: its second byte must not be taken for a separator.
  temp_directory dir;
  const std::string sub = dir / "输入法淺";
  ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
  const std::string path = sub + "\\设置淺.ini";
  ASSERT_TRUE(write_file(path, OLD_CONTENT));
  hold(path);
  EXPECT_EQ(save(path, "v=2\r\n"), 0u);
  EXPECT_EQ(names_in(sub), only("设置淺.ini"));
  EXPECT_NE(GetFileAttributesW((sy::wide_from_gbk(dir.path()) + L"\\\u8F93\u5165\u6CD5\u6DFA\\\u8BBE\u7F6E\u6DFA.ini")
                                   .c_str()),
            INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(read_file(path), "v=2\r\n");
}

// Paths at and past the classic limit of 260 characters with the
// terminator: the load and the save reach the file the same way at every
// length, and our own companions' names (longer than some of these) work too.
TEST_P(save_way_test, paths_of_259_260_and_300_characters_load_and_save) {
  for (size_t length : {259u, 260u, 300u}) {
    temp_directory dir;
    std::string sub = dir.path();
    while (sub.size() + 1 + 60 < 245) {
      sub += "\\" + std::string(60, 'd');
      ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr)) << sub;
    }
    const std::string name = std::string(length - sub.size() - 1 - 4, 'n') + ".ini";
    const std::string path = sub + "\\" + name;
    ASSERT_EQ(path.size(), length);
    const std::wstring long_form = L"\\\\?\\" + sy::wide_from_gbk(path);
    {
      const HANDLE file = CreateFileW(long_form.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      ASSERT_NE(file, INVALID_HANDLE_VALUE) << length;
      DWORD written = 0;
      WriteFile(file, "[a]\r\nk=old\r\n", 12, &written, nullptr);
      CloseHandle(file);
    }
    EXPECT_EQ(sy::repair_then_load_ini(sy::wide_from_gbk(path)).document.bytes(), "[a]\r\nk=old\r\n") << length;
    {
      holder_.reset();
      hold("\\\\?\\" + path);
      EXPECT_EQ(save(path, "[a]\r\nk=new\r\n"), 0u) << length;
      holder_.reset();
    }
    const sy::ini_load_result loaded = sy::repair_then_load_ini(sy::wide_from_gbk(path));
    EXPECT_EQ(loaded.error, 0u) << length;
    EXPECT_EQ(loaded.document.bytes(), "[a]\r\nk=new\r\n") << length;
    EXPECT_EQ(names_in(sub), only(name)) << length;
  }
}

// A table linked from a synced folder: the save goes through the link to the
// file it leads to, and the link stays a link. Under Wine the link is a Unix
// symbolic link that scripts/symlink-test.sh makes in the prefix (Wine shows
// it as a plain file, but resolves it); that script also checks, from the
// Unix side, that it is still a link afterwards.
TEST_P(save_way_test, saves_through_a_symbolic_link) {
  const char* dir = std::getenv("SY_SYMLINK_DIR");
  if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "no symbolic link prepared (scripts/symlink-test.sh)";
  const std::string root = dir, link = root + "\\link.ini", target = root + "\\target.ini";
  const std::string content = std::string("[a]\r\nway=") + GetParam().name + "\r\n";
  hold(link);
  EXPECT_EQ(save(link, content), 0u);
  EXPECT_EQ(read_file(target), content) << "the file the link leads to did not change";
  EXPECT_EQ(read_file(link), content);
  EXPECT_EQ(sy::repair_then_load_ini(sy::wide_from_gbk(link)).document.bytes(), content);
  EXPECT_EQ(names_in(root), (std::vector<std::string>{"link.ini", "target.ini"}));
}

INSTANTIATE_TEST_SUITE_P(ways, save_way_test, ::testing::Values(NOBODY, SHARING_READER),
                         [](const ::testing::TestParamInfo<opener>& info) { return std::string(info.param.name); });

TEST(save_whole, creates_a_missing_file_whole) {
  temp_directory dir;
  EXPECT_EQ(save(dir / "new.ini", "k=v\r\n"), 0u);
  EXPECT_EQ(read_file(dir / "new.ini"), "k=v\r\n");
  EXPECT_EQ(names_in(dir.path()), only("new.ini"));
}

// What only some file systems keep. Each case is a CTest entry of its own,
// so where the file system lacks the feature it shows as skipped.
TEST(platform_file_system, keeps_the_creation_time) {
  temp_directory dir;
  const std::string path = dir / "shuoyun.ini";
  ASSERT_TRUE(write_file(path, OLD_CONTENT));
  const FILETIME created{0x12345678, 0x01C00000};  // in 2000
  {
    const HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetFileTime(file, &created, nullptr, nullptr);
    CloseHandle(file);
  }
  WIN32_FILE_ATTRIBUTE_DATA before{};
  ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &before));
  if (CompareFileTime(&before.ftCreationTime, &created) != 0)
    GTEST_SKIP() << "this file system does not store creation times (Wine on most Linux file systems)";

  EXPECT_EQ(save(path, "new"), 0u);
  WIN32_FILE_ATTRIBUTE_DATA after{};
  ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &after));
  EXPECT_EQ(CompareFileTime(&after.ftCreationTime, &created), 0);
}

// Explicit permissions set on the file itself, protected from inheritance,
// must survive a save (a new file would get the directory's instead).
TEST(platform_file_system, keeps_explicit_permissions) {
  temp_directory dir;
  const std::string path = dir / "shuoyun.ini";
  ASSERT_TRUE(write_file(path, OLD_CONTENT));
  const std::wstring wide = sy::wide_from_gbk(path);
  PACL current = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &current,
                                  nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  const DWORD set = SetNamedSecurityInfoW(const_cast<wchar_t*>(wide.c_str()), SE_FILE_OBJECT,
                                          DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                          nullptr, current, nullptr);
  LocalFree(descriptor);
  auto is_protected = [&] {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &sd) != ERROR_SUCCESS)
      return false;
    GetSecurityDescriptorControl(sd, &control, &revision);
    LocalFree(sd);
    return (control & SE_DACL_PROTECTED) != 0;
  };
  if (set != ERROR_SUCCESS || !is_protected())
    GTEST_SKIP() << "this file system keeps no protected permissions (Wine without security xattrs)";

  EXPECT_EQ(save(path, "new"), 0u);
  EXPECT_EQ(read_file(path), "new");
  EXPECT_TRUE(is_protected());
  EXPECT_EQ(names_in(dir.path()), only("shuoyun.ini"));
}

TEST(platform_file_system, keeps_named_streams) {
  temp_directory dir;
  const std::string path = dir / "shuoyun.ini";
  ASSERT_TRUE(write_file(path, OLD_CONTENT));
  // Wine makes a file of that name instead of a stream.
  if (!write_file(path + ":note", "kept") || names_in(dir.path()) != only("shuoyun.ini"))
    GTEST_SKIP() << "this file system has no named streams (Wine)";
  EXPECT_EQ(save(path, "new"), 0u);
  EXPECT_EQ(read_file(path), "new");
  EXPECT_EQ(read_file(path + ":note"), "kept");
}

// Failures that leave the file exactly as it was, with nothing beside it.
struct refusal_case {
  const char* name;
  DWORD expected;
  void (*prepare)(const std::string& path);  // the file exists with OLD_CONTENT
  const char* saved_name;                    // relative to the directory
};

class refusal_test : public ::testing::TestWithParam<refusal_case> {};

TEST_P(refusal_test, fails_with_the_system_error_and_keeps_the_file) {
  temp_directory dir;
  const std::string path = dir / "shuoyun.ini";
  ASSERT_TRUE(write_file(path, OLD_CONTENT));
  GetParam().prepare(path);
  const std::vector<std::string> before = names_in(dir.path());

  EXPECT_EQ(save(dir / GetParam().saved_name, "new"), GetParam().expected);
  EXPECT_EQ(read_file(path), OLD_CONTENT);
  EXPECT_EQ(names_in(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    refusals, refusal_test,
    ::testing::Values(
        refusal_case{"read_only_file", ERROR_ACCESS_DENIED,
                     [](const std::string& path) { SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY); },
                     "shuoyun.ini"},
        refusal_case{"missing_directory", ERROR_PATH_NOT_FOUND, [](const std::string&) {}, "gone\\shuoyun.ini"},
        refusal_case{"directory_in_the_way", ERROR_ACCESS_DENIED,
                     [](const std::string& path) { CreateDirectoryA((path + ".d").c_str(), nullptr); },
                     "shuoyun.ini.d"}),
    [](const ::testing::TestParamInfo<refusal_case>& info) { return std::string(info.param.name); });

// A directory that vanishes between loading and saving (the installation was
// removed while the dialog was open): a clear error, nothing created.
TEST(save_whole, directory_that_vanished_is_path_not_found) {
  temp_directory dir;
  const std::string sub = dir / "ime";
  ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
  ASSERT_TRUE(write_file(sub + "\\shuoyun.ini", OLD_CONTENT));
  ASSERT_EQ(sy::repair_then_load_ini(sy::wide_from_gbk(sub + "\\shuoyun.ini")).document.bytes(), OLD_CONTENT);
  sy_test::remove_tree(sub);
  EXPECT_EQ(save(sub + "\\shuoyun.ini", "new"), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_TRUE(names_in(dir.path()).empty());
}

// Whoever else holds the file: the save succeeds exactly where opening it
// for writing while sharing reading would, and fails with 32 otherwise.
struct holder_case {
  opener how;
  DWORD expected;
};

class save_while_held_test : public ::testing::TestWithParam<holder_case> {};

TEST_P(save_while_held_test, succeeds_where_writing_in_place_would) {
  temp_directory dir;
  const std::string path = dir / "shuoyun.ini";
  ASSERT_TRUE(write_file(path, OLD_CONTENT));
  DWORD error = 0;
  {
    held_file other(path, GetParam().how);
    ASSERT_TRUE(other.valid());
    error = save(path, "new");
    if (error == 0 && (GetParam().how.access & GENERIC_READ)) {
      // The holder reads the new content through the handle it kept.
      char buffer[8] = {};
      DWORD read = 0;
      SetFilePointer(other.get(), 0, nullptr, FILE_BEGIN);
      ASSERT_TRUE(ReadFile(other.get(), buffer, sizeof buffer, &read, nullptr));
      EXPECT_EQ(std::string(buffer, read), "new");
    }
  }
  EXPECT_EQ(error, GetParam().expected);
  EXPECT_EQ(read_file(path), GetParam().expected == 0 ? "new" : OLD_CONTENT);
  EXPECT_EQ(names_in(dir.path()), only("shuoyun.ini"));
}

INSTANTIATE_TEST_SUITE_P(
    holders, save_while_held_test,
    ::testing::Values(
        holder_case{{"reader_sharing_nothing", GENERIC_READ, 0}, ERROR_SHARING_VIOLATION},
        holder_case{{"reader_sharing_reading_only", GENERIC_READ, FILE_SHARE_READ}, ERROR_SHARING_VIOLATION},
        // GetPrivateProfileString and the input method open so.
        holder_case{{"reader_sharing_writing", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE}, 0},
        holder_case{{"reader_sharing_everything", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
                    0},
        holder_case{{"attribute_reader", FILE_READ_ATTRIBUTES, 0}, 0},
        holder_case{{"writer_sharing_reading", GENERIC_WRITE, FILE_SHARE_READ}, ERROR_SHARING_VIOLATION},
        holder_case{{"writer_sharing_everything", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
                    ERROR_SHARING_VIOLATION}),
    [](const ::testing::TestParamInfo<holder_case>& info) { return std::string(info.param.how.name); });

// A file deleted while another program holds it open (sharing deletion)
// lives on until that program closes it, and anything written to it goes
// with it: Windows refuses the save as access denied, so the user knows and
// can save again (platform_file_system.refuses_a_file_deleted_while_held_open).
// Wine shows such a file to others as if it were not being deleted, so there
// the save cannot tell. Either way nothing of ours may stay behind.
TEST(save_whole, file_deleted_while_held_open) {
  temp_directory dir;
  const std::string path = dir / "shuoyun.ini";
  ASSERT_TRUE(write_file(path, OLD_CONTENT));
  {
    held_file other(path, {"", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE});
    ASSERT_TRUE(other.valid());
    ASSERT_TRUE(DeleteFileA(path.c_str()));
    save(path, "new");
  }
  const std::vector<std::string> left = names_in(dir.path());
  EXPECT_TRUE(left.empty() || left == only("shuoyun.ini"));
  // Once it is gone for good, a save creates it.
  EXPECT_EQ(save(path, "again"), 0u);
  EXPECT_EQ(read_file(path), "again");
  EXPECT_EQ(names_in(dir.path()), only("shuoyun.ini"));
}

// Windows refuses to open a file whose deletion is pending, and the save
// then says access denied, so the user knows and can save again. Where the
// platform does not report the pending deletion (Wine), the save cannot tell.
TEST(platform_file_system, refuses_a_file_deleted_while_held_open) {
  temp_directory dir;
  const std::string path = dir / "shuoyun.ini";
  ASSERT_TRUE(write_file(path, OLD_CONTENT));
  held_file other(path, {"", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE});
  ASSERT_TRUE(other.valid());
  ASSERT_TRUE(DeleteFileA(path.c_str()));
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandleEx(other.get(), FileStandardInfo, &standard, sizeof standard) ||
      !standard.DeletePending)
    GTEST_SKIP() << "the platform does not report a pending deletion (Wine)";
  EXPECT_EQ(save(path, "new"), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(save_whole, file_deleted_after_loading_is_created_again) {
  temp_directory dir;
  const std::string path = dir / "shuoyun.ini";
  ASSERT_TRUE(write_file(path, OLD_CONTENT));
  ASSERT_EQ(sy::repair_then_load_ini(sy::wide_from_gbk(path)).document.bytes(), OLD_CONTENT);
  ASSERT_TRUE(DeleteFileA(path.c_str()));
  EXPECT_EQ(save(path, "new"), 0u);
  EXPECT_EQ(read_file(path), "new");
  EXPECT_EQ(names_in(dir.path()), only("shuoyun.ini"));
}

// A full disk, on a tiny file system that the test script mounts and maps to
// a drive (SY_FULL_DISK_DIR names a directory on it). The disk holds about
// 256 KB.
class full_disk_test : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* dir = std::getenv("SY_FULL_DISK_DIR");
    if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "no tiny file system mounted (scripts/full-disk-test.sh)";
    root_ = dir;
    sy_test::remove_tree(root_);
    ASSERT_TRUE(CreateDirectoryA(root_.c_str(), nullptr));
  }
  void TearDown() override {
    if (!root_.empty()) sy_test::remove_tree(root_);
  }
  std::string path() const { return root_ + "\\shuoyun.usr"; }
  std::string root_;
};

TEST_F(full_disk_test, a_new_file_that_does_not_fit_is_not_created) {
  EXPECT_EQ(save(path(), std::string(1 << 20, 'n')), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_TRUE(names_in(root_).empty());
}

TEST_P(save_way_test, full_disk_keeps_the_old_content) {
  const char* dir = std::getenv("SY_FULL_DISK_DIR");
  if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "no tiny file system mounted (scripts/full-disk-test.sh)";
  const std::string root = dir;
  sy_test::remove_tree(root);
  ASSERT_TRUE(CreateDirectoryA(root.c_str(), nullptr));
  const std::string path = root + "\\shuoyun.usr";
  const std::string old_content(160 * 1024, 'o');
  ASSERT_TRUE(write_file(path, old_content));
  hold(path);

  // Too big for what is left: refused, the old content whole.
  std::wstring journal_left;
  EXPECT_EQ(save(path, std::string(400 * 1024, 'n'), &journal_left), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_TRUE(journal_left.empty());
  EXPECT_EQ(read_file(path), old_content);
  EXPECT_EQ(names_in(root), only("shuoyun.usr"));

  // As big as before: no room for a second copy beside it, yet a plain
  // write would succeed, so this save must too.
  const std::string same_size(old_content.size(), 's');
  EXPECT_EQ(save(path, same_size), 0u);
  EXPECT_EQ(read_file(path), same_size);
  EXPECT_EQ(names_in(root), only("shuoyun.usr"));
  holder_.reset();
  sy_test::remove_tree(root);
}

// A caller that last saw no file creates it only while there is none; one
// that another program made meanwhile is left as it is.
TEST(save_if_absent, creates_only_a_missing_file) {
  temp_directory dir;
  const std::string path = dir / "shuoyun.usr";
  sy::save_outcome saved = sy::save_if_absent(sy::wide_from_gbk(path), "mine");
  EXPECT_EQ(saved.error, 0u);
  EXPECT_FALSE(saved.changed);
  EXPECT_EQ(read_file(path), "mine");
  saved = sy::save_if_absent(sy::wide_from_gbk(path), "again");
  EXPECT_EQ(saved.error, 0u);
  EXPECT_TRUE(saved.changed);
  EXPECT_EQ(read_file(path), "mine");
  EXPECT_EQ(names_in(dir.path()), only("shuoyun.usr"));
}

// A file of the user's that has the name of our temporary is left as it is:
// the new file is written under another name.
TEST(save_if_absent, passes_over_a_users_file_with_the_temporarys_name) {
  temp_directory dir;
  const std::string path = dir / "shuoyun.usr";
  ASSERT_TRUE(write_file(path + ".写入中", "用户的"));
  ASSERT_TRUE(write_file(path + ".写入中-2", "也是用户的"));
  const sy::save_outcome saved = sy::save_if_absent(sy::wide_from_gbk(path), "mine");
  EXPECT_EQ(saved.error, 0u);
  EXPECT_EQ(read_file(path), "mine");
  EXPECT_EQ(read_file(path + ".写入中"), "用户的");
  EXPECT_EQ(read_file(path + ".写入中-2"), "也是用户的");
  EXPECT_EQ(names_in(dir.path()).size(), 3u) << "a temporary was left";
}

// The editor's own files are replaced whole, by a rename. While another
// program holds the old one open, a scanner even sharing deletion, no rename
// over it is allowed: the old content stays whole, and nothing is left beside.
TEST(write_own_file, renames_a_whole_new_content_over_the_old) {
  temp_directory dir;
  const std::string path = dir / "0123abcd.text";
  ASSERT_TRUE(write_file(path, OLD_CONTENT));
  EXPECT_EQ(sy::write_own_file(sy::wide_from_gbk(path), "new"), 0u);
  EXPECT_EQ(read_file(path), "new");
  {
    held_file scanner(path, {"scanner", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE});
    ASSERT_TRUE(scanner.valid());
    EXPECT_EQ(sy::write_own_file(sy::wide_from_gbk(path), "newer"), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  EXPECT_EQ(read_file(path), "new");
  EXPECT_EQ(names_in(dir.path()), only("0123abcd.text"));
}

// A save in progress holds its journal from its first byte to its removal:
// another program's repair waits for it rather than failing, a few seconds at
// most, and then says that the file is being written. Each open it tries is
// a step of the seam, refused here as the running save would refuse it.
TEST(repair_killed_save, waits_for_a_journal_held_by_a_save_in_progress) {
  const sy_test::small_save_pieces pieces;
  ASSERT_TRUE(pieces.set());
  // More than one piece of a write: a failing one tears it.
  const std::string old_content(2 * sy_test::SMALL_SAVE_PIECE, 'o');
  const std::string new_content(3 * sy_test::SMALL_SAVE_PIECE, 'n');
  for (const unsigned refusals : {3u, 100000u}) {
    SCOPED_TRACE(refusals == 3 ? "held for a moment" : "held on and on");
    temp_directory dir;
    const std::string path = dir / "shuoyun.usr";
    sy_test::leave_torn_save(path, old_content, new_content);
    const std::string torn = read_file(path);
    ASSERT_NE(torn, old_content);
    sy::clear_save_faults();
    for (unsigned step = 1; step <= refusals; ++step) sy::add_save_fault(step, ERROR_SHARING_VIOLATION);
    const DWORD result = sy::repair_killed_save(sy::wide_from_gbk(path));
    const unsigned tries = sy::save_steps_taken();
    sy::clear_save_faults();
    if (refusals == 3) {
      EXPECT_EQ(result, 0u);
      EXPECT_GT(tries, refusals) << "it never met the held journal";
      EXPECT_EQ(read_file(path), old_content) << "the torn file was not put back";
    } else {
      EXPECT_EQ(result, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
      EXPECT_GT(tries, 10u) << "it gave up at once";
      EXPECT_EQ(read_file(path), torn) << "a file being written was touched";
    }
  }
}

// A drive letter that stands for a folder, as subst makes one, is one more
// name of the same file: the same canonical path and identity, the same
// editor, and a killed save is repaired through it (the folder and the
// drive come from scripts/symlink-test.sh).
TEST(file_names, a_subst_drive_names_the_same_file) {
  const char* dir = std::getenv("SY_SYMLINK_DIR");
  const char* drive = std::getenv("SY_SUBST_DRIVE");
  if (!dir || !*dir || !drive || !*drive) GTEST_SKIP() << "no drive made for the folder (scripts/symlink-test.sh)";
  const std::string path = std::string(dir) + "\\subst.usr";
  const std::string through_drive = std::string(drive) + "\\subst.usr";
  const sy_test::small_save_pieces pieces;
  ASSERT_TRUE(pieces.set());
  const std::string old_content(2 * sy_test::SMALL_SAVE_PIECE, 'o');
  ASSERT_TRUE(write_file(path, old_content));
  const sy::file_names direct = sy::names_of(sy::wide_from_gbk(path));
  const sy::file_names by_drive = sy::names_of(sy::wide_from_gbk(through_drive));
  EXPECT_EQ(sy::gbk_from_wide(by_drive.canonical), sy::gbk_from_wide(direct.canonical));
  ASSERT_TRUE(direct.identity && by_drive.identity);
  EXPECT_TRUE(direct.identity->same_file(*by_drive.identity));
  EXPECT_EQ(sy::instance_keys_for_file(sy::wide_from_gbk(through_drive)),
            sy::instance_keys_for_file(sy::wide_from_gbk(path)));
  sy_test::leave_torn_save(path, old_content, std::string(3 * sy_test::SMALL_SAVE_PIECE, 'n'));
  ASSERT_NE(read_file(path), old_content);
  EXPECT_EQ(sy::repair_killed_save(sy::wide_from_gbk(through_drive)), 0u);
  EXPECT_EQ(read_file(path), old_content) << "the torn file was not put back through the drive";
  DeleteFileW(sy::wide_from_gbk(path).c_str());
}

}  // namespace
