// The unsaved edits' lifecycle, driven as the editor's window drives it
// (changes, pauses, the copies' thread's reports, a save), over a text of
// the test's own; the copies are written for real.
#include "common/win/gbk_text.h"
#include "editor/core/recovery_copy.h"
#include "editor/unsaved_edits.h"
#include "tests/wine/editor/box_answerer.h"
#include "tests/wine/support/files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

namespace {

using editor_test::box_answerer;
using sy::edits_state;

class test_text : public sy::edited_text {
 public:
  std::u16string text = u"aa 工\r\n";
  size_t length_in_units() override { return text.size(); }
  sy::recovery_snapshot snapshot(const sy::recovery_place& place, std::string buffer) override {
    return sy::make_recovery_snapshot(place, text, std::move(buffer));
  }
  std::string base_payload() override { return sy::base_payload("", "base"); }
};

class unsaved_edits_test : public testing::Test {
 protected:
  void SetUp() override {
    path = dir / "shuoyun.usr";
    sy_test::write_bytes(path, "aa 工\r\n");
    window = CreateWindowW(L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    edits.attach(window, text);
    edits.find_place(sy::wide_from_gbk(path));
    ASSERT_TRUE(edits.place().usable());
  }
  void TearDown() override {
    edits.finish();
    sy::remove_recovery(edits.place());
    DestroyWindow(window);
    MSG msg;  // the writer's reports and the pause's timer: the next test must not see them
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  // The text of the copy on disk; "" when there is none.
  std::u16string copied_text() {
    edits.write_before_leaving(INFINITE);  // whatever was handed over is written by now
    DWORD error = 0;
    sy::recovery_place place = edits.place();
    std::optional<sy::found_recovery> found = sy::find_recovery(place, error);
    return found ? found->text : u"";
  }

  sy_test::temp_directory dir;
  std::string path;
  HWND window = nullptr;
  test_text text;
  sy::unsaved_edits edits;  // after the text, which its thread reads
};

// One session's steps in order: the state after each, and whether it shows
// the box that a copy could not be written (once a session).
TEST_F(unsaved_edits_test, changes_pauses_and_failed_copies_move_one_state_and_a_failure_is_told_once) {
  struct step {
    const char* what;
    std::function<void(sy::unsaved_edits&)> act;
    edits_state after;
    bool box;
  };
  const step steps[] = {
      {"load", [](sy::unsaved_edits& e) { e.start_unmodified(); }, edits_state::unmodified, false},
      {"pause without change", [](sy::unsaved_edits& e) { e.on_pause(); }, edits_state::unmodified, false},
      {"change", [](sy::unsaved_edits& e) { e.on_change(); }, edits_state::copy_due, false},
      {"pause", [](sy::unsaved_edits& e) { e.on_pause(); }, edits_state::copy_sent, false},
      {"written", [](sy::unsaved_edits& e) { e.on_copy_written(0); }, edits_state::copy_sent, false},
      {"change", [](sy::unsaved_edits& e) { e.on_change(); }, edits_state::copy_due, false},
      {"an earlier copy failed", [](sy::unsaved_edits& e) { e.on_copy_written(ERROR_ACCESS_DENIED); },
       edits_state::retry_due, true},
      {"pause", [](sy::unsaved_edits& e) { e.on_pause(); }, edits_state::retry_sent, false},
      {"failed again", [](sy::unsaved_edits& e) { e.on_copy_written(ERROR_ACCESS_DENIED); }, edits_state::retry_due,
       false},
      {"pause", [](sy::unsaved_edits& e) { e.on_pause(); }, edits_state::retry_sent, false},
      {"written", [](sy::unsaved_edits& e) { e.on_copy_written(0); }, edits_state::retry_sent, false},
      {"change", [](sy::unsaved_edits& e) { e.on_change(); }, edits_state::retry_due, false},
      {"failed after a success", [](sy::unsaved_edits& e) { e.on_copy_written(ERROR_DISK_FULL); },
       edits_state::retry_due, false},
      {"saved", [](sy::unsaved_edits& e) { e.finish(); }, edits_state::finished, false},
      {"change after the save", [](sy::unsaved_edits& e) { e.on_change(); }, edits_state::finished, false},
      {"a late failure", [](sy::unsaved_edits& e) { e.on_copy_written(ERROR_ACCESS_DENIED); }, edits_state::finished,
       false},
  };
  box_answerer answers;
  for (const step& s : steps) {
    SCOPED_TRACE(s.what);
    const size_t said = answers.texts.size();
    s.act(edits);
    EXPECT_EQ(edits.state(), s.after);
    const std::u16string box = answers.texts.substr(said);
    if (s.box) {
      EXPECT_NE(box.find(u"无法另存未存盘的修改"), std::u16string::npos);
      EXPECT_NE(box.find(u"（错误号 5）"), std::u16string::npos);
    } else {
      EXPECT_TRUE(box.empty()) << sy::gbk_from_wide(std::wstring(box.begin(), box.end()));
    }
  }
  DWORD error = 0;
  sy::recovery_place place = edits.place();
  EXPECT_FALSE(sy::find_recovery(place, error)) << "the save left a copy";
}

// The copy holds the text of the last pause; a change since then is written
// before the session ends, and only a save or a discard removes the copy.
TEST_F(unsaved_edits_test, the_copy_follows_the_pauses_and_the_end_of_the_session) {
  edits.start_unmodified();
  edits.on_change();
  EXPECT_EQ(copied_text(), text.text) << "the end of the session wrote no copy";
  text.text = u"bb\r\n";
  edits.on_change();
  edits.on_query_end_session();
  EXPECT_EQ(edits.state(), edits_state::copy_sent);
  EXPECT_EQ(copied_text(), u"bb\r\n");
  edits.on_end_session(true);
  text.text = u"cc\r\n";
  edits.on_change();
  edits.on_pause();
  EXPECT_EQ(copied_text(), u"cc\r\n");
  edits.finish();
  EXPECT_EQ(copied_text(), u"");
}

// Recovered edits are in their copy already: nothing is written until the
// next change, which goes to the same copies.
TEST_F(unsaved_edits_test, recovered_edits_start_with_their_copy_sent) {
  edits.start_unmodified();
  edits.on_change();
  ASSERT_EQ(copied_text(), u"aa 工\r\n");
  sy::unsaved_edits later;
  later.attach(window, text);
  later.find_place(sy::wide_from_gbk(path));
  std::optional<sy::found_recovery> found = later.earlier_copy();
  ASSERT_TRUE(found);
  later.start_recovered(found->load_id, true);
  EXPECT_EQ(later.state(), edits_state::copy_sent);
  EXPECT_TRUE(later.recovered_file_gone());
  text.text = u"changed\r\n";
  later.write_before_leaving(INFINITE);
  EXPECT_EQ(copied_text(), u"aa 工\r\n") << "a copy was written though none was due";
  later.on_change();
  later.write_before_leaving(INFINITE);
  EXPECT_EQ(copied_text(), u"changed\r\n") << "the recovered edits' next change was not kept";
}

// An earlier session's copy that cannot be read now holds the place: it is
// told, and this session neither writes over it nor removes it.
TEST_F(unsaved_edits_test, a_copy_that_cannot_be_read_keeps_its_place) {
  edits.start_unmodified();
  edits.on_change();
  ASSERT_EQ(copied_text(), text.text);
  sy::unsaved_edits later;
  later.attach(window, text);
  later.find_place(sy::wide_from_gbk(path));
  HANDLE holder = CreateFileW(later.place().text_path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  {
    box_answerer answers;
    EXPECT_FALSE(later.earlier_copy());
    EXPECT_NE(answers.texts.find(u"副本现在无法读取"), std::u16string::npos);
  }
  CloseHandle(holder);
  later.start_unmodified();
  text.text = u"later\r\n";
  later.on_change();
  later.on_pause();
  EXPECT_EQ(later.state(), edits_state::copy_due) << "a copy handed over where none may be written";
  later.finish();
  EXPECT_EQ(copied_text(), u"aa 工\r\n") << "the earlier copy was replaced or removed";
}

}  // namespace
