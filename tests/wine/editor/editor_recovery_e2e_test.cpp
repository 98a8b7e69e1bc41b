// Unsaved edits through the real edit.exe: a recovery copy written at the end
// of the session and after a pause in typing, offered again at the next open
// of the file, saved over the file only by "存盘退出", removed by a save, a
// confirmed discard or the answer 否; copies that cannot be trusted are
// dropped without a word.
//
// The copies go to the prefix's local application data folder, as for any
// user; each test's file lies in a directory of its own, so no two tests
// share a copy, and each test removes the copies it made.
#include "common/win/gbk_text.h"
#include "editor/core/line_merge.h"
#include "editor/core/recovery_copy.h"
#include "editor/editor_commands.h"
#include "editor/recovery_win.h"
#include "tests/wine/editor/editor_process.h"
#include "tests/wine/support/files.h"
#include "tests/wine/standin/standin_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sy::DISCARD_AND_EXIT_COMMAND;
using sy::SAVE_AND_EXIT_COMMAND;
using sy_test::editor_process;
using sy_test::in_quotes;
using sy_test::read_bytes;
using sy_test::temp_directory;
using sy_test::write_bytes;

constexpr DWORD PAUSE_COPY_LIMIT_MS = 10000;  // a killed editor may lose at most this much typing


bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The copies of one test file: where the editor puts them, removed at the end.
struct copies_of {
  explicit copies_of(const std::string& path) : place(sy::recovery_place_for(sy::wide_from_gbk(path))) {}
  ~copies_of() { sy::remove_recovery(place); }
  bool there() const { return exists(place.text_path) && exists(place.base_path); }
  bool none() const { return !exists(place.text_path) && !exists(place.base_path); }
  // Polls until the text copy is there, the editor ended or the time is up.
  bool wait_for_text(const editor_process& editor, DWORD timeout_ms) const {
    const DWORD end = GetTickCount() + timeout_ms;
    while (!there()) {
      if (!editor.running() || static_cast<LONG>(end - GetTickCount()) <= 0) return false;
      Sleep(20);
    }
    return true;
  }
  sy::recovery_place place;
};

// The question of a file with recovered edits, when it comes.
HWND wait_for_question(const editor_process& editor) {
  HWND box = editor.wait_for_box("信息");
  if (box && sy_test::box_wide_text(box).find(u"要恢复这些修改吗？") == std::u16string::npos) return nullptr;
  return box;
}

// Types `typed` at the start of `path`'s text and ends that editor by `how`;
// the copies are then on disk and the file untouched.
enum class ending { end_of_session, kill_after_pause };
void type_and_lose_the_editor(const std::string& path, const copies_of& copies, const std::u16string& typed,
                              ending how) {
  const std::string before = read_bytes(path);
  editor_process editor(in_quotes(path));
  ASSERT_TRUE(editor.wait_until_ready());
  editor.type_text(typed);
  if (how == ending::end_of_session) {
    // As the system sends them: the answer first, then the end.
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutW(editor.main_window(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL,
                                    10000, &answer));
    EXPECT_EQ(answer, TRUE) << "the editor held up the logoff";
    EXPECT_TRUE(copies.there()) << "no copy once the editor agreed to end";
    ASSERT_TRUE(SendMessageTimeoutW(editor.main_window(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000,
                                    nullptr));
  } else {
    const DWORD typed_at = GetTickCount();
    ASSERT_TRUE(copies.wait_for_text(editor, PAUSE_COPY_LIMIT_MS));
    EXPECT_LE(GetTickCount() - typed_at, PAUSE_COPY_LIMIT_MS);
  }
  editor.kill();
  EXPECT_EQ(read_bytes(path), before);
}

TEST(editor_recovery_e2e, edits_survive_the_end_of_the_session_and_a_kill_and_are_saved_only_on_request) {
  const ending endings[] = {ending::end_of_session, ending::kill_after_pause};
  for (ending how : endings) {
    SCOPED_TRACE(how == ending::end_of_session ? "end of session" : "killed after a pause");
    temp_directory dir;
    const std::string path = dir / "shuoyun.usr";
    write_bytes(path, "aa 工\r\n");
    const uint64_t time_before = sy_test::write_time_of(path);
    copies_of copies(path);
    type_and_lose_the_editor(path, copies, u"zz 朔云\r", how);

    editor_process editor(in_quotes(path));
    HWND box = wait_for_question(editor);
    ASSERT_NE(box, nullptr);
    const HWND owner = GetWindow(box, GW_OWNER);
    // The copy's time, as the user's clock shows it: "上次编辑（12月12日 22:15）..."
    const std::u16string text = sy_test::box_wide_text(box);
    EXPECT_EQ(text.rfind(u"上次编辑（", 0), 0u) << sy_test::box_text(box);
    EXPECT_NE(text.find(u"月"), std::u16string::npos);
    sy_test::press_box_button(box, IDYES);
    ASSERT_TRUE(editor.wait_until_ready());
    EXPECT_EQ(owner, editor.main_window());
    EXPECT_EQ(editor.text(), u"zz 朔云\r\naa 工\r\n");
    EXPECT_EQ(read_bytes(path), "aa 工\r\n");  // recovered, not saved
    EXPECT_EQ(sy_test::write_time_of(path), time_before);
    EXPECT_TRUE(copies.there());

    editor.choose(SAVE_AND_EXIT_COMMAND);
    ASSERT_TRUE(editor.wait_for_exit());
    EXPECT_EQ(editor.exit_code(), 0u);
    EXPECT_EQ(read_bytes(path), "zz 朔云\r\naa 工\r\n");
    EXPECT_TRUE(copies.none()) << "a saved edit keeps its copy";
  }
}

// The input method goes on writing its table while the edits wait in their
// copy. Saving the recovered edits merges against the text they were made
// on: the user's line and the input method's lines all end up in the file.
TEST(editor_recovery_e2e, saving_recovered_edits_keeps_what_the_input_method_wrote_since) {
  temp_directory dir;
  const std::string path = dir / "shuoyun.usr";
  write_bytes(path, "aa 工\r\nbb 了\r\n");
  copies_of copies(path);
  type_and_lose_the_editor(path, copies, u"zz 朔云\r", ending::end_of_session);
  write_bytes(path, "aa 工\r\nbb 了\r\ncc 中\r\ndd 国\r\n");  // two phrases stored meanwhile

  sy_test::standin_process input_method(dir / "received.log", path);
  ASSERT_TRUE(input_method.ready());
  editor_process editor(in_quotes(path));
  HWND box = wait_for_question(editor);
  ASSERT_NE(box, nullptr);
  // The user learns before answering that the file is not what the edits were made on.
  EXPECT_NE(sy_test::box_wide_text(box).find(u"有未存盘的修改，此后文件又被改过（存盘时会和它现在的内容合并）。"),
            std::u16string::npos)
      << sy_test::box_text(box);
  sy_test::press_box_button(box, IDYES);
  ASSERT_TRUE(editor.wait_until_ready());
  EXPECT_EQ(editor.text(), u"zz 朔云\r\naa 工\r\nbb 了\r\n");

  editor.choose(SAVE_AND_EXIT_COMMAND);
  box = editor.wait_for_box("信息");  // what the other program changed
  ASSERT_NE(box, nullptr);
  EXPECT_NE(sy_test::box_wide_text(box).find(u"加入 2 行"), std::u16string::npos) << sy_test::box_text(box);
  sy_test::press_box_button(box, IDOK);
  ASSERT_TRUE(editor.wait_for_exit());
  EXPECT_EQ(editor.exit_code(), 0u);
  EXPECT_EQ(read_bytes(path), "zz 朔云\r\naa 工\r\nbb 了\r\ncc 中\r\ndd 国\r\n");
  EXPECT_EQ(input_method.reload_codes(), std::vector<int>{113});
  EXPECT_TRUE(copies.none());
  EXPECT_EQ(input_method.close(), 0u);
}

// 否 gives the edits up: the copy goes, the file shows as it is, and the
// next open asks nothing. A confirmed 放弃退出 removes a copy too.
TEST(editor_recovery_e2e, no_and_a_confirmed_discard_remove_the_copy) {
  temp_directory dir;
  const std::string path = dir / "quick.mb";
  write_bytes(path, "aa 工\r\n");
  copies_of copies(path);
  type_and_lose_the_editor(path, copies, u"lost\r", ending::kill_after_pause);
  {
    editor_process editor(in_quotes(path));
    HWND box = wait_for_question(editor);
    ASSERT_NE(box, nullptr);
    sy_test::press_box_button(box, IDNO);
    ASSERT_TRUE(editor.wait_until_ready());
    EXPECT_EQ(editor.text(), u"aa 工\r\n");
    EXPECT_TRUE(copies.none());
    editor.choose(DISCARD_AND_EXIT_COMMAND);
    box = editor.wait_for_box("信息");
    ASSERT_NE(box, nullptr);
    sy_test::press_box_button(box, IDYES);
    ASSERT_TRUE(editor.wait_for_exit());
  }
  {
    editor_process editor(in_quotes(path));
    ASSERT_TRUE(editor.wait_until_ready());
    EXPECT_EQ(editor.find_box("信息"), nullptr) << "asked again after 否";
    editor.type_text(u"again\r");
    ASSERT_TRUE(copies.wait_for_text(editor, PAUSE_COPY_LIMIT_MS));
    editor.choose(DISCARD_AND_EXIT_COMMAND);
    HWND box = editor.wait_for_box("信息");
    ASSERT_NE(box, nullptr);
    sy_test::press_box_button(box, IDYES);
    ASSERT_TRUE(editor.wait_for_exit());
    EXPECT_EQ(editor.exit_code(), 0u);
    EXPECT_TRUE(copies.none()) << "a confirmed discard keeps the copy";
  }
  EXPECT_EQ(read_bytes(path), "aa 工\r\n");
}

// A file deleted since its edits were lost: the question still comes; 是
// brings the edits back and "存盘退出" makes the file; 否 ends with the
// missing file's error as before.
TEST(editor_recovery_e2e, edits_of_a_file_that_is_gone_are_offered_and_saving_makes_it) {
  for (int answer : {IDYES, IDNO}) {
    SCOPED_TRACE(answer == IDYES ? "是" : "否");
    temp_directory dir;
    const std::string path = dir / "shuoyun.usr";
    write_bytes(path, "aa 工\r\n");
    copies_of copies(path);
    type_and_lose_the_editor(path, copies, u"zz 朔云\r", ending::end_of_session);
    ASSERT_TRUE(DeleteFileW(sy::wide_from_gbk(path).c_str()));

    editor_process editor(in_quotes(path));
    HWND box = wait_for_question(editor);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(sy_test::box_wide_text(box).find(u"有未存盘的修改，此后文件被删除或移走了。"), std::u16string::npos)
        << sy_test::box_text(box);
    sy_test::press_box_button(box, answer);
    if (answer == IDNO) {
      HWND error = editor.wait_for_box("Error");
      ASSERT_NE(error, nullptr);
      sy_test::press_box_button(error, IDOK);
      ASSERT_TRUE(editor.wait_for_exit());
      EXPECT_EQ(editor.exit_code(), DWORD(ERROR_FILE_NOT_FOUND));
      EXPECT_TRUE(copies.none());
      EXPECT_FALSE(sy_test::file_exists(path));
      continue;
    }
    ASSERT_TRUE(editor.wait_until_ready());
    EXPECT_EQ(editor.text(), u"zz 朔云\r\naa 工\r\n");
    EXPECT_FALSE(sy_test::file_exists(path));
    editor.choose(SAVE_AND_EXIT_COMMAND);
    ASSERT_TRUE(editor.wait_for_exit());
    EXPECT_EQ(editor.exit_code(), 0u);
    EXPECT_EQ(read_bytes(path), "zz 朔云\r\naa 工\r\n");
    EXPECT_TRUE(copies.none());
  }
}

// Copies that cannot be trusted are never offered: no box, and they are
// removed. A sound copy made the same way is offered, so the fixture itself
// is right.
TEST(editor_recovery_e2e, bad_copies_are_removed_without_a_word) {
  enum class fault { none, truncated, other_version, other_file, text_without_base, base_of_another_load, bad_merge_base };
  struct bad_case {
    const char* name;
    fault what;
  };
  const bad_case cases[] = {
      {"a sound copy", fault::none},
      {"cut short", fault::truncated},
      {"another version", fault::other_version},
      {"naming another file", fault::other_file},
      {"a text without its base", fault::text_without_base},
      {"a base of another load", fault::base_of_another_load},
      {"a merge base no save could use", fault::bad_merge_base},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_directory dir;
    const std::string path = dir / "shuoyun.usr";
    write_bytes(path, "aa 工\r\n");
    copies_of copies(path);
    const sy::recovery_place& place = copies.place;
    CreateDirectoryW(place.folder.substr(0, place.folder.rfind(L'\\')).c_str(), nullptr);
    CreateDirectoryW(place.folder.c_str(), nullptr);

    const std::u16string owner = c.what == fault::other_file ? place.normalised_path + u"X" : place.normalised_path;
    std::string text_payload;
    sy::append_text_payload(text_payload, u"recovered\r\n");
    const uint64_t time = sy::recovery_time_now();
    std::string text = sy::make_recovery_copy(sy::recovery_part::text, 5, time, owner, text_payload);
    std::string merge_base = sy::merge_base_to_bytes(sy::make_merge_base("aa 工\r\n"));
    if (c.what == fault::bad_merge_base) merge_base.pop_back();
    const std::string base = sy::make_recovery_copy(
        sy::recovery_part::base, c.what == fault::base_of_another_load ? 6 : 5, time, owner, sy::base_payload("", merge_base));
    if (c.what == fault::truncated) text.resize(text.size() - 3);
    if (c.what == fault::other_version) text[8] = char(sy::RECOVERY_FORMAT_VERSION + 1);
    write_bytes(sy::gbk_from_wide(place.text_path), text);
    if (c.what != fault::text_without_base) write_bytes(sy::gbk_from_wide(place.base_path), base);

    editor_process editor(in_quotes(path));
    ASSERT_TRUE(editor.wait_until_ready());
    if (c.what == fault::none) {
      HWND box = wait_for_question(editor);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(sy_test::box_wide_text(box),
                u"上次编辑（" + std::u16string(reinterpret_cast<const char16_t*>(sy::recovery_time_text(time).c_str())) +
                    u"）有未存盘的修改。要恢复这些修改吗？");
      sy_test::press_box_button(box, IDYES);
      ASSERT_TRUE(editor.wait_until_ready());
      EXPECT_EQ(editor.text(), u"recovered\r\n");
      continue;
    }
    EXPECT_EQ(editor.find_box("信息"), nullptr);
    EXPECT_EQ(editor.text(), u"aa 工\r\n");
    EXPECT_TRUE(copies.none());
  }
}

// Another program holds the text copy open (a virus scanner, a backup), as
// here for writing, sharing reading and deletion: the copy cannot be read
// now. It is neither offered nor removed: the user is told it is there, the
// editor's own save and discard leave it alone, and the next open after the
// other program let go offers it.
TEST(editor_recovery_e2e, a_copy_that_cannot_be_read_now_is_kept_told_and_offered_later) {
  temp_directory dir;
  const std::string path = dir / "shuoyun.usr";
  write_bytes(path, "aa 工\r\n");
  copies_of copies(path);
  type_and_lose_the_editor(path, copies, u"zz 朔云\r", ending::kill_after_pause);
  HANDLE holder = CreateFileW(copies.place.text_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  {
    editor_process editor(in_quotes(path));
    HWND box = editor.wait_for_box("信息");
    ASSERT_NE(box, nullptr);
    const std::u16string said = sy_test::box_wide_text(box);
    EXPECT_NE(said.find(u"副本现在无法读取"), std::u16string::npos) << sy_test::box_text(box);
    EXPECT_EQ(said.find(u"要恢复这些修改吗"), std::u16string::npos) << "offered what it could not read";
    sy_test::press_box_button(box, IDOK);
    ASSERT_TRUE(editor.wait_until_ready());
    EXPECT_EQ(editor.text(), u"aa 工\r\n");
    EXPECT_TRUE(copies.there());
    editor.type_text(u"yy\r");
    editor.choose(SAVE_AND_EXIT_COMMAND);
    ASSERT_TRUE(editor.wait_for_exit());
    EXPECT_EQ(editor.exit_code(), 0u);
    EXPECT_EQ(read_bytes(path), "yy\r\naa 工\r\n");
  }
  EXPECT_TRUE(copies.there()) << "a save removed another session's copy";
  CloseHandle(holder);

  editor_process editor(in_quotes(path));
  HWND box = wait_for_question(editor);
  ASSERT_NE(box, nullptr);
  sy_test::press_box_button(box, IDYES);
  ASSERT_TRUE(editor.wait_until_ready());
  EXPECT_EQ(editor.text(), u"zz 朔云\r\naa 工\r\n");
  editor.choose(DISCARD_AND_EXIT_COMMAND);
  box = editor.wait_for_box("信息");
  ASSERT_NE(box, nullptr);
  sy_test::press_box_button(box, IDYES);
  ASSERT_TRUE(editor.wait_for_exit());
  EXPECT_TRUE(copies.none());
}

// The copies' folder stands aside for a file of the same name while it
// lives: no copy can be written there. Tests that write copies lock the
// desktop's input, so none runs meanwhile.
class copies_folder_is_a_file {
 public:
  explicit copies_folder_is_a_file(const std::wstring& folder) : folder_(folder), aside_(folder + L".aside") {
    moved_ = MoveFileW(folder_.c_str(), aside_.c_str()) != 0;
    const HANDLE file = CreateFileW(folder_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    made_ = file != INVALID_HANDLE_VALUE;
    if (made_) CloseHandle(file);
  }
  ~copies_folder_is_a_file() {
    if (made_) DeleteFileW(folder_.c_str());
    if (moved_) MoveFileW(aside_.c_str(), folder_.c_str());
  }
  bool made() const { return made_; }

 private:
  std::wstring folder_, aside_;
  bool moved_ = false, made_ = false;
};

// A copy that cannot be written is told once while editing, with the
// reason, and the text stays to be saved.
TEST(editor_recovery_e2e, a_copy_that_cannot_be_written_is_told_while_editing) {
  temp_directory dir;
  const std::string path = dir / "shuoyun.usr";
  write_bytes(path, "aa 工\r\n");
  copies_of copies(path);
  copies_folder_is_a_file blocked(copies.place.folder);
  ASSERT_TRUE(blocked.made());

  editor_process editor(in_quotes(path));
  ASSERT_TRUE(editor.wait_until_ready());
  editor.type_text(u"zz\r");
  HWND box = editor.wait_for_box("信息", PAUSE_COPY_LIMIT_MS);
  ASSERT_NE(box, nullptr) << "the user was not told that the edits have no copy";
  const std::u16string said = sy_test::box_wide_text(box);
  EXPECT_NE(said.find(u"无法另存未存盘的修改"), std::u16string::npos) << sy_test::box_text(box);
  EXPECT_NE(said.find(u"（错误号 "), std::u16string::npos) << sy_test::box_text(box);
  sy_test::press_box_button(box, IDOK);

  editor.choose(SAVE_AND_EXIT_COMMAND);
  ASSERT_TRUE(editor.wait_for_exit());
  EXPECT_EQ(editor.exit_code(), 0u);
  EXPECT_EQ(read_bytes(path), "zz\r\naa 工\r\n");
}

}  // namespace
