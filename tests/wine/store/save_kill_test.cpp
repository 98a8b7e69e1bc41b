// Every step of a save, ended in turn. A driver process saves a table and a
// fault ends it at step N, for N = 1, 2, ... until the save completes; after
// each end another program may write the file, and then the repair runs.
// Nobody's byte may be lost: the file holds the old or the new content, or
// the other program's content with the old content kept beside it and told
// once. The same walk with a failing step instead: the save returns that
// error and the file is whole.
//
// A timed soak (the *soak* tests, outside CI: scripts/save-kill-loop.sh)
// ends saves at random moments instead, SY_KILL_RUNS times.
#include "common/win/file_io.h"
#include "common/win/gbk_text.h"
#include "common/win/disk/repair.h"
#include "common/win/disk/save_steps.h"
#include "common/win/disk/side_copy.h"
#include "tests/wine/store/generated_table.h"
#include "tests/wine/store/save_driver.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace sy_test;

// Large contents are compared with ==, never EXPECT_EQ: a failure would make
// GoogleTest print and diff megabytes.

// A table whose first tenth changed, as a user's edit of a code table does,
// and that grows or shrinks, sized in the pieces it is saved in: two or three
// of them each way, so that the journal is written and read back, and the
// file rewritten, in several steps.
struct save_case {
  const char* name;
  size_t piece;
  std::string old_content;
  std::string new_content;
};

std::string edited(const std::string& old_content, size_t new_size) {
  std::string bytes = old_content;
  bytes.resize(new_size, 'g');
  const std::string changed = generated_table(9, old_content.size() / 10);
  bytes.replace(0, changed.size(), changed);
  return bytes;
}

save_case growing(size_t piece) {
  const std::string old_content = generated_table(1, 2 * piece);
  return {"growing", piece, old_content, edited(old_content, old_content.size() + piece / 1024 * 700 + 123)};
}

// The old content's last piece is a few bytes.
save_case shrinking(size_t piece) {
  const std::string old_content = generated_table(1, 2 * piece + 13);
  return {"shrinking", piece, old_content, edited(old_content, piece / 1024 * 1500 + 77)};
}

// Where a step's end leaves a file: the file and its journal (if any), so
// that each other program's write starts from the same state.
struct left_state {
  std::string file;
  std::optional<std::string> journal;
};

// Puts a state back, the file in place so it keeps its identity.
void restore(const std::string& path, const std::string& journal_path, const left_state& state) {
  const HANDLE file = CreateFileW(sy::wide_from_gbk(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  const bool ok = WriteFile(file, state.file.data(), DWORD(state.file.size()), &written, nullptr) && SetEndOfFile(file);
  CloseHandle(file);
  ASSERT_TRUE(ok);
  DeleteFileW(sy::wide_from_gbk(journal_path).c_str());
  if (state.journal) write_bytes(journal_path, *state.journal);
}

// What another program does after the end, to what it finds; its result is
// what the file must hold after the repair.
struct other_program {
  const char* name;
  std::function<std::optional<std::string>(const std::string& path, const save_case& c)> act;
};

bool write_in_place(const std::string& path, const std::string& bytes) {
  const HANDLE file = CreateFileW(sy::wide_from_gbk(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && SetEndOfFile(file);
  CloseHandle(file);
  return ok;
}

const std::vector<other_program>& other_programs() {
  static const std::vector<other_program> all = {
      {"nothing", [](const std::string&, const save_case&) { return std::optional<std::string>(); }},
      {"appends",
       [](const std::string& path, const save_case&) {
         std::string bytes = read_bytes(path) + "\r\nzzzz 外来词\r\n";
         return write_in_place(path, bytes) ? std::optional<std::string>(bytes) : std::nullopt;
       }},
      // A prefix of the old content, a tenth of a piece shorter than it.
      {"shortens",
       [](const std::string& path, const save_case& c) {
         std::string bytes = c.old_content.substr(0, c.old_content.size() - c.piece / 10);
         return write_in_place(path, bytes) ? std::optional<std::string>(bytes) : std::nullopt;
       }},
      // A prefix of the old content exactly as long as the new one.
      {"shortens_to_the_new_size",
       [](const std::string& path, const save_case& c) {
         std::string bytes = c.old_content.substr(0, std::min(c.old_content.size(), c.new_content.size()));
         return write_in_place(path, bytes) ? std::optional<std::string>(bytes) : std::nullopt;
       }},
      // A new file renamed over it, as many editors save.
      {"replaces",
       [](const std::string& path, const save_case&) {
         const std::string bytes = "[状态栏]\r\n皮肤名称=other.ini\r\n";
         const std::string other = path.substr(0, path.rfind('\\') + 1) + "other.tmp";
         write_bytes(other, bytes);
         return MoveFileExW(sy::wide_from_gbk(other).c_str(), sy::wide_from_gbk(path).c_str(),
                            MOVEFILE_REPLACE_EXISTING)
                    ? std::optional<std::string>(bytes)
                    : std::nullopt;
       }},
  };
  return all;
}

// Tallies of where the walk's ends landed, so that a walk that never reached
// a state fails instead of passing idly.
struct tally {
  int steps = 0;
  int unarmed = 0;  // no journal with its trailer yet: the file untouched
  int torn = 0;       // a journal, and a file neither old nor new
  int kept = 0;       // copies kept for the user
};

// Where a save's journal goes, and by which name the repair then comes.
enum class walk_place {
  beside_the_file,
  in_the_users_folder,   // the folder takes no name as long as the journal's
  beside_name_taken,     // a file of the user's has the journal's name
  hard_link,             // the file has a second link in another folder; repaired through it
  short_name_long_path,  // a path over 260 characters; repaired through its 8.3 short name
};

const char* const USERS_OWN = "用户自己的文件，不是日志\r\n";

class save_walk : public ::testing::TestWithParam<walk_place> {
 protected:
  void SetUp() override {
    far_ = std::make_unique<temp_directory>("sy_far_");
    SetEnvironmentVariableW(L"LOCALAPPDATA", sy::wide_from_gbk(far_->path()).c_str());
    folder_ = dir_.path();
    name_ = "shuoyun.usr";
    switch (GetParam()) {
      case walk_place::beside_the_file: break;
      case walk_place::in_the_users_folder: name_ = std::string(248, 'n') + ".usr"; break;
      case walk_place::beside_name_taken: write_bytes(path() + ".存盘中", USERS_OWN); break;
      case walk_place::hard_link: {
        const std::string other = dir_ / "other";
        ASSERT_TRUE(CreateDirectoryW(sy::wide_from_gbk(other).c_str(), nullptr));
        write_bytes(path(), "");
        ASSERT_TRUE(CreateHardLinkW(sy::wide_from_gbk(other + "\\link.usr").c_str(), sy::wide_from_gbk(path()).c_str(),
                                    nullptr));
        repair_path_ = other + "\\link.usr";
        break;
      }
      case walk_place::short_name_long_path: {
        folder_ = "\\\\?\\" + dir_.path();
        for (int i = 0; i < 3; ++i) {
          folder_ += "\\" + std::string(90, char('a' + i));
          ASSERT_TRUE(CreateDirectoryW(sy::wide_from_gbk(folder_).c_str(), nullptr));
        }
        write_bytes(path(), "");
        wchar_t short_name[MAX_PATH] = {};
        ASSERT_GT(GetShortPathNameW(sy::wide_from_gbk(path()).c_str(), short_name, MAX_PATH), 0u);
        repair_path_ = sy::gbk_from_wide(short_name);
        ASSERT_NE(repair_path_, path());
        break;
      }
    }
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
    if (GetParam() == walk_place::beside_name_taken) {
      EXPECT_EQ(read_bytes(path() + ".存盘中"), USERS_OWN) << "the user's file was touched";
    }
  }

  std::string path() const { return folder_ + "\\" + name_; }
  // The name the repair is reached by.
  std::string repair_path() const { return repair_path_.empty() ? path() : repair_path_; }
  DWORD repair(const sy::kept_copy_teller& tell = {}) const {
    return sy::repair_killed_save(sy::wide_from_gbk(repair_path()), tell);
  }
  bool in_room() const {
    return GetParam() != walk_place::beside_the_file && GetParam() != walk_place::short_name_long_path;
  }
  std::string room() const { return far_->path() + "\\朔云中文\\存盘日志"; }
  // Every file of ours: the beside journal, or the one in the user's folder.
  std::string journal() const {
    if (!in_room()) return path() + ".存盘中";
    for (const std::string& name : names_in(room()))
      if (name.size() > 9 && name.find(".存盘中") != std::string::npos) return room() + "\\" + name;
    return room() + "\\none";
  }
  std::vector<std::string> kept_copies() const {
    std::vector<std::string> kept;
    const std::string folder = in_room() ? room() : folder_;
    for (const std::string& name : names_in(folder))
      if (name.find(".存盘前-") != std::string::npos) kept.push_back(folder + "\\" + name);
    return kept;
  }
  void clear_kept() {
    for (const std::string& copy : kept_copies()) DeleteFileW(sy::wide_from_gbk(copy).c_str());
  }
  // The two tables for the two plain places; one, growing, for the others,
  // whose steps are the same but for where the journal goes.
  std::vector<save_case> cases(size_t piece) const {
    if (GetParam() == walk_place::beside_the_file || GetParam() == walk_place::in_the_users_folder)
      return {growing(piece), shrinking(piece)};
    return {growing(piece)};
  }
  // A rename over the file breaks its link: the link is then another file.
  bool skipped(const other_program& other) const {
    return GetParam() == walk_place::hard_link && std::string(other.name) == "replaces";
  }

  temp_directory dir_;
  std::unique_ptr<temp_directory> far_;
  std::string folder_;
  std::string name_;
  std::string repair_path_;
};

// The driver and this process's repair work in small pieces.
TEST_P(save_walk, every_step_ended_by_a_kill_loses_nothing) {
  const small_save_pieces piece;
  ASSERT_TRUE(piece.set());
  for (const save_case& c : cases(SMALL_SAVE_PIECE)) {
    SCOPED_TRACE(c.name);
    const std::string content_file = dir_ / "new.bin";
    write_bytes(content_file, c.new_content);
    write_bytes(path(), c.old_content);
    tally seen;
    for (unsigned n = 1;; ++n) {
      SCOPED_TRACE("killed at step " + std::to_string(n));
      ASSERT_LT(n, 200u) << "the save never completed";
      child_process driver(bin_dir() + "sy_save_driver.exe", small_pieces_argument() + "\"" + path() + "\" \"" +
                                                                 content_file + "\" " + std::to_string(n) + ":0");
      ASSERT_TRUE(driver.wait_for_exit(120000));
      if (driver.exit_code() != KILLED_AT_STEP) {
        ASSERT_EQ(driver.exit_code(), 0u);
        EXPECT_TRUE(read_bytes(path()) == c.new_content);
        break;
      }
      ++seen.steps;
      const std::string journal_path = journal();
      // A journal that was not whole yet goes with the killed driver's handle.
      there_once_released(journal_path);
      const left_state state{read_bytes(path()), file_contents(journal_path)};
      // The trailer follows the old bytes: a journal longer than them is armed.
      const bool armed = state.journal && state.journal->size() > c.old_content.size();
      const bool touched = state.file != c.old_content;
      if (touched) {
        ASSERT_TRUE(armed) << "the file was written before its journal was whole";
      }
      seen.torn += touched && state.file != c.new_content;
      for (const other_program& other : other_programs()) {
        if (skipped(other)) continue;
        SCOPED_TRACE(other.name);
        restore(path(), journal_path, state);
        const std::optional<std::string> theirs = other.act(path(), c);
        std::vector<sy::kept_copy> told;
        ASSERT_EQ(repair([&](const sy::kept_copy& copy) { told.push_back(copy); }), 0u);
        const std::string now = read_bytes(path());
        const std::vector<std::string> kept = kept_copies();
        if (!theirs) {
          EXPECT_TRUE(now == c.old_content || now == c.new_content) << "a mix was left";
          EXPECT_TRUE(kept.empty() && told.empty());
        } else {
          EXPECT_TRUE(now == *theirs) << "the other program's write was lost";
          // The old content is what the other program wrote over, or it is
          // kept beside and told once.
          if (armed && *theirs != c.old_content) {
            ASSERT_EQ(kept.size(), 1u) << "the old content was lost";
            EXPECT_TRUE(read_bytes(kept[0]) == c.old_content) << "the kept copy is not the old content";
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].copy_path, sy::display_path(sy::wide_from_gbk(kept[0])));
            EXPECT_EQ(told[0].read_error, 0u);
            seen.kept += 1;
          } else {
            EXPECT_TRUE(kept.empty() && told.empty());
          }
        }
        EXPECT_FALSE(file_exists(journal())) << "a journal was left";
        // Told once: the next repair finds nothing.
        told.clear();
        EXPECT_EQ(repair([&](const sy::kept_copy& copy) { told.push_back(copy); }), 0u);
        EXPECT_TRUE(told.empty());
        clear_kept();
      }
      seen.unarmed += !armed;
      restore(path(), journal_path, {c.old_content, std::nullopt});
    }
    std::printf("[ walk     ] %s: %d steps, %d without a journal, %d torn, %d copies kept\n", c.name, seen.steps,
                seen.unarmed, seen.torn, seen.kept);
    EXPECT_GT(seen.torn, 0) << "no step left the file half written: the repair was not tested";
    EXPECT_GT(seen.unarmed, 0);
    EXPECT_GT(seen.kept, 0);
  }
}

// The same walk in this process, each step failing once with an error: the
// save says so and the file is whole. With the step after it failing too,
// the old content cannot go back at once; the next repair puts it back.
TEST_P(save_walk, every_step_failing_returns_its_error_and_keeps_the_file_whole) {
  struct failure {
    DWORD error;
    bool next_too;
  };
  const small_save_pieces piece;
  ASSERT_TRUE(piece.set());
  for (const save_case& c : cases(SMALL_SAVE_PIECE)) {
    for (const failure f : {failure{ERROR_DISK_FULL, false}, failure{ERROR_WRITE_FAULT, false},
                            failure{ERROR_WRITE_FAULT, true}}) {
      SCOPED_TRACE(std::string(c.name) + ", error " + std::to_string(f.error) + (f.next_too ? " twice" : ""));
      int failed = 0;
      for (unsigned n = 1;; ++n) {
        SCOPED_TRACE("failing step " + std::to_string(n));
        ASSERT_LT(n, 200u);
        write_bytes(path(), c.old_content);
        sy::clear_save_faults();
        sy::add_save_fault(n, f.error);
        if (f.next_too) sy::add_save_fault(n + 1, f.error);
        std::wstring journal_left;
        const DWORD result = save_whole(sy::wide_from_gbk(path()), c.new_content, &journal_left);
        const bool reached = sy::save_steps_taken() >= n;
        sy::clear_save_faults();
        if (!reached) {
          EXPECT_EQ(result, 0u);
          break;
        }
        if (result != 0) {
          ++failed;
          EXPECT_EQ(result, f.error);
          if (journal_left.empty()) {
            EXPECT_TRUE(read_bytes(path()) == c.old_content) << "a failed save changed the file";
          } else {
            // The old content could not go back at once: the next repair
            // finds the file half written and puts it back, or finds the new
            // content whole and keeps it.
            ASSERT_EQ(repair(), 0u);
            const std::string now = read_bytes(path());
            EXPECT_TRUE(now == c.old_content || now == c.new_content) << "a mix was left";
          }
        } else {
          // A step whose failure costs nothing: the journal's other place, or
          // its removal after the file was whole.
          EXPECT_TRUE(journal_left.empty());
          EXPECT_TRUE(read_bytes(path()) == c.new_content);
        }
        ASSERT_EQ(repair(), 0u);
        EXPECT_FALSE(file_exists(journal())) << "a journal was left";
        EXPECT_TRUE(kept_copies().empty());
      }
      EXPECT_GT(failed, 3);
    }
  }
}

// Saves ended at random moments by the clock instead of by a step. Not for
// CI: where a kill lands is luck. SY_KILL_RUNS (default 20) kills per case.
// Tables of MiB in the programs' own pieces, so that a save lasts long
// enough for a kill to land inside it.
TEST_P(save_walk, soak_kills_at_random_moments_lose_nothing) {
  const char* runs_text = std::getenv("SY_KILL_RUNS");
  const int runs = runs_text ? std::atoi(runs_text) : 20;
  std::mt19937 random(std::random_device{}());
  for (const save_case& c : cases(sy::IO_PIECE)) {
    SCOPED_TRACE(c.name);
    const std::string content_file = dir_ / "new.bin";
    write_bytes(content_file, c.new_content);
    for (int run = 0; run < runs; ++run) {
      write_bytes(path(), c.old_content);
      {
        child_process driver(bin_dir() + "sy_save_driver.exe", "\"" + path() + "\" \"" + content_file + "\"");
        driver.wait_for_exit(std::uniform_int_distribution<DWORD>(0, 120)(random));
      }
      ASSERT_EQ(repair(), 0u);
      const std::string now = read_bytes(path());
      EXPECT_TRUE(now == c.old_content || now == c.new_content) << "run " << run;
      EXPECT_FALSE(file_exists(journal()));
    }
  }
}

// The editor's copy of a file's content before it saves over another
// program's change, beside the file or, where the folder takes no new file,
// in the user's folder: ended or failing at any step, it is whole or not
// there at all, and the file is untouched. The copy is one piece.
TEST(side_copy_walk, every_step_ended_or_failing_leaves_the_copy_whole_or_nothing) {
  const small_save_pieces piece;
  ASSERT_TRUE(piece.set());
  for (const bool in_room : {false, true}) {
    SCOPED_TRACE(in_room ? "in the user's folder" : "beside the file");
    temp_directory dir;
    temp_directory users_folder("sy_far_");
    SetEnvironmentVariableW(L"LOCALAPPDATA", sy::wide_from_gbk(users_folder.path()).c_str());
    const std::string path = dir / (in_room ? std::string(248, 'n') + ".usr" : "shuoyun.usr");
    const std::string room = users_folder.path() + "\\朔云中文\\存盘日志";
    write_bytes(path, "aaaa 工\r\n");
    const std::string content = generated_table(3, SMALL_SAVE_PIECE);
    const std::string content_file = dir / "content.bin";
    write_bytes(content_file, content);
    // Beside the file, or, where a step failed there, in the user's folder.
    const auto copies = [&] {
      std::vector<std::string> found;
      for (const std::string& place : {dir.path(), room})
        for (const std::string& name : names_in(place))
          if (name.find(".另存-") != std::string::npos && there_once_released(place + "\\" + name))
            found.push_back(place + "\\" + name);
      return found;
    };
    int ended = 0, failed = 0, empty_seen = 0;
    for (unsigned n = 1;; ++n) {
      SCOPED_TRACE("step " + std::to_string(n));
      ASSERT_LT(n, 100u) << "the copy was never made";
      child_process driver(bin_dir() + "sy_save_driver.exe", "--side-copy " + small_pieces_argument() + "\"" + path +
                                                                 "\" \"" + content_file + "\" " + std::to_string(n) + ":0");
      ASSERT_TRUE(driver.wait_for_exit(60000));
      EXPECT_TRUE(read_bytes(path) == "aaaa 工\r\n") << "the file was touched";
      const std::vector<std::string> made = copies();
      if (driver.exit_code() == KILLED_AT_STEP) {
        ++ended;
        // A kill in the instant between making the copy and marking it to
        // vanish leaves it empty: nothing of anyone's, and never part of one.
        const bool empty_left = made.size() == 1 && read_bytes(made[0]).empty();
        EXPECT_TRUE(made.empty() || empty_left) << "a kill left part of a copy";
        empty_seen += empty_left;
        for (const std::string& copy : made) DeleteFileW(sy::wide_from_gbk(copy).c_str());
        continue;
      }
      ASSERT_EQ(driver.exit_code(), 0u);
      ASSERT_EQ(made.size(), 1u);
      EXPECT_TRUE(read_bytes(made[0]) == content);
      DeleteFileW(sy::wide_from_gbk(made[0]).c_str());
      break;
    }
    // A step failing beside the file sends the copy to the user's folder;
    // one failing there too fails the copy, which leaves nothing.
    for (unsigned n = 1;; ++n) {
      SCOPED_TRACE("failing step " + std::to_string(n));
      ASSERT_LT(n, 100u);
      sy::clear_save_faults();
      sy::add_save_fault(n, ERROR_WRITE_FAULT);
      sy::add_save_fault(n + 5, ERROR_WRITE_FAULT);
      std::wstring copy;
      const DWORD error = sy::keep_side_copy(sy::wide_from_gbk(path), content, L"另存", copy);
      const bool reached = sy::save_steps_taken() >= n;
      sy::clear_save_faults();
      if (!reached) break;
      const std::vector<std::string> made = copies();
      if (error != 0) {
        ++failed;
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_WRITE_FAULT));
        EXPECT_TRUE(made.empty()) << "a failed copy was left";
        EXPECT_TRUE(copy.empty());
        continue;
      }
      ASSERT_EQ(made.size(), 1u);
      EXPECT_EQ(sy::wide_from_gbk(made[0]), copy) << "the copy is not where the box says";
      EXPECT_TRUE(read_bytes(made[0]) == content);
      DeleteFileW(copy.c_str());
    }
    SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
    std::printf("[ walk     ] side copy%s: %d steps ended, %d failed\n", in_room ? " in the user's folder" : "", ended,
                failed);
    EXPECT_GE(ended, 4);
    EXPECT_GE(failed, 4);
    EXPECT_LE(empty_seen, 1) << "more than the one instant leaves an empty copy";
  }
}

INSTANTIATE_TEST_SUITE_P(journal_places, save_walk,
                         ::testing::Values(walk_place::beside_the_file, walk_place::in_the_users_folder,
                                           walk_place::beside_name_taken, walk_place::hard_link,
                                           walk_place::short_name_long_path),
                         [](const ::testing::TestParamInfo<walk_place>& info) {
                           switch (info.param) {
                             case walk_place::beside_the_file: return std::string("beside_the_file");
                             case walk_place::in_the_users_folder: return std::string("in_the_users_folder");
                             case walk_place::beside_name_taken: return std::string("beside_name_taken");
                             case walk_place::hard_link: return std::string("hard_link");
                             case walk_place::short_name_long_path: return std::string("short_name_long_path");
                           }
                           return std::string();
                         });

}  // namespace
