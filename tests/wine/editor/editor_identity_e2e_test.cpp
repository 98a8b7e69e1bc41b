// One file, whatever it is called: unsaved edits typed under one name of a
// file are offered when the editor opens it by any other name (its 8.3 short
// name, also where the full path is longer than 260 characters, the `\\?\`
// form, another case, a `..` spelling, a hard link in another folder); a
// file that another program replaced by a rename is still the file at that
// name, so a second start finds the first editor and the first editor's
// edits survive; and copies named the way the released version named them
// are still found.
//
// Each test removes the copies it made, under every name the editor may have
// given them, so no row meets the copies of another (a file ID can come round
// again once a test's file is gone).
#include "common/win/gbk_text.h"
#include "editor/core/line_merge.h"
#include "editor/core/recovery_copy.h"
#include "editor/editor_commands.h"
#include "editor/recovery_win.h"
#include "tests/wine/editor/editor_process.h"
#include "tests/wine/support/files.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using sy::SAVE_AND_EXIT_COMMAND;
using sy_test::editor_process;
using sy_test::in_quotes;
using sy_test::read_bytes;
using sy_test::temp_directory;
using sy_test::write_bytes;

constexpr DWORD PAUSE_COPY_LIMIT_MS = 10000;  // a pause in typing is in its copy within this time
const std::string CONTENT = "aa 工\r\n";
const std::u16string TYPED = u"zz 朔云\r";
const std::u16string RECOVERED = u"zz 朔云\r\naa 工\r\n";  // TYPED at the start of CONTENT
const std::string SAVED = "zz 朔云\r\naa 工\r\n";

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string upper_ascii(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));  // GBK bytes >= 0x80 stay
  return text;
}

bool same_letters(const std::string& a, const std::string& b) { return upper_ascii(a) == upper_ascii(b); }

// "\\?\" before a full path: the system then takes it as it stands.
std::wstring extended(const std::string& path) { return L"\\\\?\\" + sy::wide_from_gbk(path); }

// The 8.3 short name of an existing file; empty when the system gives none.
std::wstring short_name_of(const std::wstring& path) {
  wchar_t buffer[32768];
  const DWORD length = GetShortPathNameW(path.c_str(), buffer, DWORD(std::size(buffer)));
  return length == 0 || length >= std::size(buffer) ? std::wstring() : std::wstring(buffer, length);
}

// The volume and file index of what `path` leads to, as the system tells
// them; both zero when it cannot be opened.
std::pair<DWORD, uint64_t> file_id_of(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {0, 0};
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL known = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!known) return {0, 0};
  return {info.dwVolumeSerialNumber, uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

std::string without_extended_prefix(const std::wstring& path) {
  return sy::gbk_from_wide(path.rfind(L"\\\\?\\", 0) == 0 ? path.substr(4) : path);
}

// Every copy in the copies' folder that belongs to `place`'s file: named by
// the fingerprint of its canonical path or by its identity.
std::vector<std::wstring> copies_of_file(const sy::recovery_place& place) {
  std::vector<std::wstring> found;
  if (place.folder.empty()) return found;
  const std::wstring by_path = place.path_stem.substr(place.folder.size() + 1) + L".";
  const std::wstring by_identity = place.identity_key.empty() ? std::wstring() : L"." + place.identity_key + L".";
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW((place.folder + L"\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    const std::wstring name = entry.cFileName;
    if (name.rfind(by_path, 0) == 0 || (!by_identity.empty() && name.find(by_identity) != std::wstring::npos)) {
      found.push_back(place.folder + L"\\" + name);
    }
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return found;
}

// The copies of one file under every name the editor gives them, removed
// at the end whatever the test left.
class copies_guard {
 public:
  explicit copies_guard(const std::string& path) : place_(sy::recovery_place_for(sy::wide_from_gbk(path))) {}
  ~copies_guard() {
    for (const std::wstring& copy : copies_of_file(place_)) DeleteFileW(copy.c_str());
  }
  const sy::recovery_place& place() const { return place_; }
  bool none() const { return copies_of_file(place_).empty(); }

 private:
  sy::recovery_place place_;
};

// Polls until both copies of `place` are there, while the editor runs.
testing::AssertionResult wait_for_copies(const editor_process& editor, const sy::recovery_place& place) {
  const DWORD end = GetTickCount() + PAUSE_COPY_LIMIT_MS;
  while (!(exists(place.text_path) && exists(place.base_path))) {
    if (!editor.running()) return testing::AssertionFailure() << "the editor ended before its copies were written";
    if (static_cast<LONG>(end - GetTickCount()) <= 0) return testing::AssertionFailure() << "no copy of the typed edits";
    Sleep(20);
  }
  return testing::AssertionSuccess();
}

// Types TYPED at the start of `path` (CONTENT), waits until the editor has
// both copies of the edits on disk, and kills it: the edits are then only
// in the copies.
void type_and_kill(const std::string& path, const sy::recovery_place& place) {
  editor_process editor(in_quotes(path));
  ASSERT_TRUE(editor.wait_until_ready());
  ASSERT_EQ(editor.find_box("信息"), nullptr) << "a question before any typing: a copy left by another test";
  editor.type_text(TYPED);
  ASSERT_TRUE(wait_for_copies(editor, place));
  editor.kill();
  EXPECT_EQ(read_bytes(path), CONTENT);
}

// The question of a file with recovered edits, when it comes.
HWND wait_for_question(const editor_process& editor) {
  HWND box = editor.wait_for_box("信息");
  if (box && sy_test::box_wide_text(box).find(u"要恢复这些修改吗？") == std::u16string::npos) return nullptr;
  return box;
}

// Opens the editor by `name`, answers 是 to the recovery question, expects
// `recovered` in the text area, and saves with 存盘退出.
void recover_and_save(const std::string& name, const std::u16string& recovered) {
  editor_process editor(in_quotes(name));
  HWND box = wait_for_question(editor);
  ASSERT_NE(box, nullptr) << "opened as " << name << ", the editor did not offer the edits";
  ASSERT_TRUE(sy_test::press_box_button(box, IDYES));
  ASSERT_TRUE(editor.wait_until_ready());
  EXPECT_EQ(editor.text(), recovered);
  editor.choose(SAVE_AND_EXIT_COMMAND);
  ASSERT_TRUE(editor.wait_for_exit());
  EXPECT_EQ(editor.exit_code(), 0u);
}

TEST(editor_identity_e2e, edits_typed_under_one_name_are_offered_under_every_other_name_of_the_file) {
  enum class other_name { short_name, extended_form, other_case, dot_dot, hard_link };
  struct name_case {
    const char* name;
    other_name how;
  };
  const name_case cases[] = {
      {"its 8.3 short name", other_name::short_name},
      {"the \\\\?\\ form", other_name::extended_form},
      {"another letter case", other_name::other_case},
      {"a .. spelling", other_name::dot_dot},
      {"a hard link in another folder", other_name::hard_link},
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_directory dir, elsewhere;
    const std::string path = dir / "shuoyun.usr";
    write_bytes(path, CONTENT);
    copies_guard copies(path);
    ASSERT_TRUE(copies.none());

    std::string name;
    switch (c.how) {
      case other_name::short_name:
        name = sy::gbk_from_wide(short_name_of(sy::wide_from_gbk(path)));
        break;
      case other_name::extended_form:
        name = sy::gbk_from_wide(extended(path));
        break;
      case other_name::other_case:
        name = upper_ascii(path);
        break;
      case other_name::dot_dot:
        name = dir.path() + "\\..\\" + dir.path().substr(dir.path().rfind('\\') + 1) + "\\shuoyun.usr";
        break;
      case other_name::hard_link:
        name = elsewhere / "link.usr";
        ASSERT_TRUE(CreateHardLinkW(sy::wide_from_gbk(name).c_str(), sy::wide_from_gbk(path).c_str(), nullptr))
            << "error " << GetLastError();
        break;
    }
    ASSERT_FALSE(name.empty());
    ASSERT_NE(name, path) << "not another name";
    if (c.how != other_name::other_case) {
      ASSERT_FALSE(same_letters(name, path)) << "not another name: " << name;
    }
    // The name leads to the same file.
    const std::pair<DWORD, uint64_t> id = file_id_of(sy::wide_from_gbk(path));
    ASSERT_NE(id.second, 0u);
    ASSERT_EQ(file_id_of(sy::wide_from_gbk(name)), id) << name;

    ASSERT_NO_FATAL_FAILURE(type_and_kill(path, copies.place()));
    ASSERT_NO_FATAL_FAILURE(recover_and_save(name, RECOVERED));
    EXPECT_EQ(read_bytes(path), SAVED);
    EXPECT_TRUE(copies.none()) << "a save through another name left the copies";
  }
}

// A path longer than 260 characters and its 8.3 short name, which is shorter:
// the system may resolve only one of them. Edits typed under either are
// offered under the other.
TEST(editor_identity_e2e, a_short_name_of_a_file_in_a_path_over_260_characters_finds_its_edits) {
  struct length_case {
    const char* name;
    bool typed_under_long;
  };
  const length_case cases[] = {
      {"typed under the long name, opened by the short", true},
      {"typed under the short name, opened by the long", false},
  };
  for (const length_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_directory dir;
    struct long_tree_removal {  // the directories below it are beyond MAX_PATH
      const temp_directory& root;
      ~long_tree_removal() { sy_test::remove_tree(sy::gbk_from_wide(extended(root.path()))); }
    } removal{dir};
    std::wstring folder = extended(dir.path());
    for (int i = 0; folder.size() < 4 + 280; ++i) {
      folder += L"\\a folder with a long name " + std::to_wstring(i);
      ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << "error " << GetLastError();
    }
    const std::wstring file = folder + L"\\shuoyun.usr";
    write_bytes(sy::gbk_from_wide(file), CONTENT);
    const std::string long_name = without_extended_prefix(file);
    const std::string short_name = without_extended_prefix(short_name_of(file));
    ASSERT_GT(long_name.size(), size_t(MAX_PATH));
    ASSERT_FALSE(short_name.empty());
    ASSERT_LT(short_name.size(), size_t(MAX_PATH)) << short_name;

    const std::string typed_under = c.typed_under_long ? long_name : short_name;
    const std::string opened_by = c.typed_under_long ? short_name : long_name;
    copies_guard copies(typed_under);
    ASSERT_TRUE(copies.none());
    ASSERT_NO_FATAL_FAILURE(type_and_kill(typed_under, copies.place()));
    ASSERT_NO_FATAL_FAILURE(recover_and_save(opened_by, RECOVERED));
    EXPECT_EQ(read_bytes(sy::gbk_from_wide(file)), SAVED);
    EXPECT_TRUE(copies.none()) << "a save through the other name left the copies";
  }
}

// Another program saves the file the way many do: a new file renamed over
// it, which gives the name a new identity. The editor that has the file
// open is still its editor: a second start on that name finds it and ends
// with 0, leaving its copies alone, and after the first editor is killed
// its edits are offered at that name.
TEST(editor_identity_e2e, a_file_replaced_by_a_rename_keeps_its_editor_and_its_edits) {
  temp_directory dir;
  const std::string path = dir / "shuoyun.usr";
  write_bytes(path, CONTENT);
  copies_guard copies(path);
  const sy::recovery_place& place = copies.place();
  ASSERT_TRUE(copies.none());

  editor_process first(in_quotes(path));
  ASSERT_TRUE(first.wait_until_ready());
  first.type_text(TYPED);
  ASSERT_TRUE(wait_for_copies(first, place));

  const std::pair<DWORD, uint64_t> id_before = file_id_of(sy::wide_from_gbk(path));
  const std::string replacement = dir / "shuoyun.usr.new";
  write_bytes(replacement, "aa 工\r\nbb 了\r\n");
  ASSERT_TRUE(MoveFileExW(sy::wide_from_gbk(replacement).c_str(), sy::wide_from_gbk(path).c_str(),
                          MOVEFILE_REPLACE_EXISTING))
      << "error " << GetLastError();
  ASSERT_NE(file_id_of(sy::wide_from_gbk(path)), id_before) << "the rename kept the identity: the case is not reached";

  {
    editor_process second(in_quotes(path));
    ASSERT_TRUE(second.wait_for_exit(20000)) << "a second editor opened on the replaced file";
    EXPECT_EQ(second.exit_code(), 0u);
  }
  ASSERT_TRUE(first.running());
  EXPECT_TRUE(exists(place.text_path) && exists(place.base_path)) << "the first editor's copies are gone";
  first.kill();

  // The edits were made on the old content; the save merges them with the new.
  editor_process editor(in_quotes(path));
  HWND box = wait_for_question(editor);
  ASSERT_NE(box, nullptr) << "the first editor's edits were not offered";
  ASSERT_TRUE(sy_test::press_box_button(box, IDYES));
  ASSERT_TRUE(editor.wait_until_ready());
  EXPECT_EQ(editor.text(), RECOVERED);
  editor.choose(SAVE_AND_EXIT_COMMAND);
  box = editor.wait_for_box("信息");  // what the other program changed
  ASSERT_NE(box, nullptr);
  sy_test::press_box_button(box, IDOK);
  ASSERT_TRUE(editor.wait_for_exit());
  EXPECT_EQ(editor.exit_code(), 0u);
  EXPECT_EQ(read_bytes(path), "zz 朔云\r\naa 工\r\nbb 了\r\n");
  EXPECT_TRUE(copies.none());
  // The copies of the first identity are named by the path, which the guard
  // looks for; those of the new one by the new identity.
  EXPECT_TRUE(copies_of_file(sy::recovery_place_for(sy::wide_from_gbk(path))).empty());
}

// Copies that the released version wrote are named by the key of the
// file's full path as it was spelled, in upper case, and record that path.
// Spelled by its short name, that is no key of the file's canonical path:
// they are found only as the earlier key. They are offered; the answer
// removes them, 是 and 存盘退出 as 否 does.
TEST(editor_identity_e2e, copies_named_by_the_earlier_key_are_offered_and_removed_by_the_answer) {
  struct earlier_case {
    const char* name;
    bool short_spelling;  // the file named by its 8.3 short name, then and now
    int answer;
  };
  const earlier_case cases[] = {
      {"spelled by its long name, 是", false, IDYES},
      {"spelled by its short name, 是", true, IDYES},
      {"spelled by its short name, 否", true, IDNO},
  };
  for (const earlier_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_directory dir;
    const std::string long_path = dir / "shuoyun.usr";
    write_bytes(long_path, CONTENT);
    const std::string path =
        c.short_spelling ? sy::gbk_from_wide(short_name_of(sy::wide_from_gbk(long_path))) : long_path;
    ASSERT_FALSE(path.empty());
    copies_guard copies(path);
    const sy::recovery_place& place = copies.place();
    ASSERT_FALSE(place.folder.empty());

    wchar_t full[MAX_PATH];
    const DWORD length = GetFullPathNameW(sy::wide_from_gbk(path).c_str(), MAX_PATH, full, nullptr);
    ASSERT_TRUE(length > 0 && length < MAX_PATH);
    CharUpperBuffW(full, length);
    const std::u16string old_normalised(full, full + length);
    if (c.short_spelling) {
      ASSERT_FALSE(same_letters(sy::gbk_from_wide(std::wstring(full, length)), long_path)) << "not a short spelling";
    }
    const std::string key = sy::recovery_key(old_normalised);
    const std::wstring old_stem = place.folder + L"\\" + std::wstring(key.begin(), key.end());
    struct old_copies_removal {
      std::wstring stem;
      ~old_copies_removal() {
        DeleteFileW((stem + L".text").c_str());
        DeleteFileW((stem + L".base").c_str());
      }
    } removal{old_stem};

    CreateDirectoryW(place.folder.substr(0, place.folder.rfind(L'\\')).c_str(), nullptr);
    CreateDirectoryW(place.folder.c_str(), nullptr);
    std::string payload;
    sy::append_text_payload(payload, RECOVERED);
    const uint64_t time = sy::recovery_time_now();
    write_bytes(sy::gbk_from_wide(old_stem + L".text"),
                sy::make_recovery_copy(sy::recovery_part::text, 7, time, old_normalised, payload));
    write_bytes(sy::gbk_from_wide(old_stem + L".base"),
                sy::make_recovery_copy(sy::recovery_part::base, 7, time, old_normalised,
                                       sy::base_payload("", sy::merge_base_to_bytes(sy::make_merge_base(CONTENT)))));

    editor_process editor(in_quotes(path));
    HWND box = wait_for_question(editor);
    ASSERT_NE(box, nullptr) << "copies under the earlier key were not offered";
    ASSERT_TRUE(sy_test::press_box_button(box, c.answer));
    ASSERT_TRUE(editor.wait_until_ready());
    EXPECT_EQ(editor.text(), c.answer == IDYES ? RECOVERED : u"aa 工\r\n");
    editor.choose(SAVE_AND_EXIT_COMMAND);
    ASSERT_TRUE(editor.wait_for_exit());
    EXPECT_EQ(editor.exit_code(), 0u);
    EXPECT_EQ(read_bytes(long_path), c.answer == IDYES ? SAVED : CONTENT);
    EXPECT_FALSE(exists(old_stem + L".text")) << "the answer kept the copy under the earlier key";
    EXPECT_FALSE(exists(old_stem + L".base")) << "the answer kept the copy under the earlier key";
    EXPECT_TRUE(copies.none());
  }
}

}  // namespace
