// One editor per file: a second start on a file that is open already, under
// whatever spelling, brings the open editor (or the box it shows) to the
// front and ends with 0, so no two editors overwrite each other's save or
// share one set of recovery copies.
#include "common/win/gbk_text.h"
#include "editor/core/line_merge.h"
#include "editor/core/recovery_copy.h"
#include "editor/editor_commands.h"
#include "editor/recovery_win.h"
#include "tests/wine/editor/editor_process.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/windows.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

using sy::DISCARD_AND_EXIT_COMMAND;
using sy::SAVE_AND_EXIT_COMMAND;
using sy_test::editor_process;
using sy_test::in_quotes;
using sy_test::read_bytes;
using sy_test::temp_directory;
using sy_test::write_bytes;


std::string upper_ascii(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));  // GBK bytes >= 0x80 stay
  return text;
}

// Sound recovery copies of `path` holding `text`, made on `path`'s present content.
void write_copies(const sy::recovery_place& place, const std::string& content, const std::u16string& text) {
  CreateDirectoryW(place.folder.substr(0, place.folder.rfind(L'\\')).c_str(), nullptr);
  CreateDirectoryW(place.folder.c_str(), nullptr);
  std::string payload;
  sy::append_text_payload(payload, text);
  const uint64_t time = sy::recovery_time_now();
  write_bytes(sy::gbk_from_wide(place.text_path),
              sy::make_recovery_copy(sy::recovery_part::text, 7, time, place.normalised_path, payload));
  write_bytes(sy::gbk_from_wide(place.base_path),
              sy::make_recovery_copy(sy::recovery_part::base, 7, time, place.normalised_path,
                                     sy::base_payload("", sy::merge_base_to_bytes(sy::make_merge_base(content)))));
}

TEST(editor_instance_e2e, a_second_start_on_an_open_file_brings_the_first_to_the_front_and_ends_with_0) {
  enum class first_shows { its_window, its_recovery_question, its_load_error };
  struct start_case {
    const char* name;
    first_shows what;
    bool upper_case;   // the second names the file in capitals
    bool relative;     // the second names it relative to its own directory
  };
  const start_case cases[] = {
      {"the same spelling", first_shows::its_window, false, false},
      {"another case, relative", first_shows::its_window, true, true},
      {"while the first asks about recovered edits", first_shows::its_recovery_question, true, false},
      // A file that does not exist is known by its path.
      {"while the first shows its load error", first_shows::its_load_error, true, false},
  };
  for (const start_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_directory dir;
    const std::string path = dir / "shuoyun.usr";
    const sy::recovery_place place = sy::recovery_place_for(sy::wide_from_gbk(path));
    if (c.what != first_shows::its_load_error) write_bytes(path, "aa 工\r\n");
    if (c.what == first_shows::its_recovery_question) write_copies(place, "aa 工\r\n", u"recovered\r\n");

    editor_process first(in_quotes(path));
    HWND expected_front = nullptr;
    if (c.what == first_shows::its_window) {
      expected_front = first.wait_until_ready();
    } else {
      expected_front = first.wait_for_box(c.what == first_shows::its_load_error ? "Error" : "信息");
    }
    ASSERT_NE(expected_front, nullptr);

    sy_test::window_in_front other;
    ASSERT_TRUE(other.in_front());
    std::string second_path = c.relative ? "shuoyun.usr" : path;
    if (c.upper_case) {
      second_path = upper_ascii(second_path);
      ASSERT_NE(second_path, c.relative ? "shuoyun.usr" : path);
    }
    editor_process second(in_quotes(second_path), c.relative ? dir.path() : "");
    ASSERT_TRUE(second.wait_for_exit(20000));
    EXPECT_EQ(second.exit_code(), 0u);
    sy_test::pump_messages_for_ms(200);
    EXPECT_EQ(GetForegroundWindow(), expected_front);
    ASSERT_TRUE(first.running());

    // The first goes on as if nothing had happened.
    if (c.what == first_shows::its_load_error) {
      sy_test::press_box_button(expected_front, IDOK);
      ASSERT_TRUE(first.wait_for_exit());
      EXPECT_EQ(first.exit_code(), DWORD(ERROR_FILE_NOT_FOUND));
      continue;
    }
    if (c.what == first_shows::its_recovery_question) {
      sy_test::press_box_button(expected_front, IDYES);
      ASSERT_TRUE(first.wait_until_ready());
    }
    first.type_text(u"zz\r");
    first.choose(SAVE_AND_EXIT_COMMAND);
    ASSERT_TRUE(first.wait_for_exit());
    EXPECT_EQ(first.exit_code(), 0u);
    EXPECT_EQ(read_bytes(path), c.what == first_shows::its_recovery_question ? "zz\r\nrecovered\r\n" : "zz\r\naa 工\r\n");
    sy::remove_recovery(place);
  }
}

// Once the first has ended, the file is free again; another file is free all along.
TEST(editor_instance_e2e, another_file_or_a_file_whose_editor_ended_opens_an_editor_of_its_own) {
  temp_directory dir;
  const std::string one = dir / "shuoyun.usr";
  const std::string other = dir / "quick.mb";
  write_bytes(one, "aa 工\r\n");
  write_bytes(other, "bb 了\r\n");
  {
    editor_process first(in_quotes(one));
    ASSERT_TRUE(first.wait_until_ready());
    editor_process second(in_quotes(other));
    ASSERT_TRUE(second.wait_until_ready());
    EXPECT_EQ(second.text(), u"bb 了\r\n");
    second.choose(SAVE_AND_EXIT_COMMAND);
    ASSERT_TRUE(second.wait_for_exit());
    first.choose(SAVE_AND_EXIT_COMMAND);
    ASSERT_TRUE(first.wait_for_exit());
  }
  editor_process again(in_quotes(one));
  ASSERT_TRUE(again.wait_until_ready());
  EXPECT_EQ(again.text(), u"aa 工\r\n");
  again.choose(DISCARD_AND_EXIT_COMMAND);
  HWND box = again.wait_for_box("信息");
  ASSERT_NE(box, nullptr);
  sy_test::press_box_button(box, IDYES);
  ASSERT_TRUE(again.wait_for_exit());
}

}  // namespace
