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
#include "common/win/gbk_text.h"
#include "common/win/disk/repair.h"
#include "common/win/disk/save_steps.h"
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
// and that grows or shrinks.
struct save_case {
  const char* name;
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

save_case growing() {
  const std::string old_content = generated_table(1, 2u << 20);
  return {"growing", old_content, edited(old_content, old_content.size() + 700 * 1024 + 123)};
}

save_case shrinking() {
  const std::string old_content = generated_table(1, (2u << 20) + 13);
  return {"shrinking", old_content, edited(old_content, 1500 * 1024 + 77)};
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
      // A prefix of the old content, a little shorter than it.
      {"shortens",
       [](const std::string& path, const save_case& c) {
         std::string bytes = c.old_content.substr(0, c.old_content.size() - 104850);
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

class save_walk : public ::testing::TestWithParam<bool> {  // true: the journal in the user's folder
 protected:
  void SetUp() override {
    far_ = std::make_unique<temp_directory>("sy_far_");
    SetEnvironmentVariableW(L"LOCALAPPDATA", sy::wide_from_gbk(far_->path()).c_str());
    // The folder's file system takes no name as long as the journal's: a
    // folder that takes no new file beside this one.
    name_ = GetParam() ? std::string(248, 'n') + ".usr" : "shuoyun.usr";
  }
  void TearDown() override { SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr); }

  std::string path() const { return dir_ / name_; }
  // Every file of ours: the beside journal, or the one in the user's folder.
  std::string journal() const {
    if (!GetParam()) return dir_ / (name_ + ".存盘中");
    const std::vector<std::string> names = names_in(far_->path() + "\\朔云中文\\存盘日志");
    for (const std::string& name : names)
      if (name.size() > 9 && name.find(".存盘中") != std::string::npos)
        return far_->path() + "\\朔云中文\\存盘日志\\" + name;
    return far_->path() + "\\朔云中文\\存盘日志\\none";
  }
  std::vector<std::string> kept_copies() const {
    std::vector<std::string> kept;
    const std::string folder = GetParam() ? far_->path() + "\\朔云中文\\存盘日志" : dir_.path();
    for (const std::string& name : names_in(folder))
      if (name.find(".存盘前-") != std::string::npos) kept.push_back(folder + "\\" + name);
    return kept;
  }
  void clear_kept() {
    for (const std::string& copy : kept_copies()) DeleteFileW(sy::wide_from_gbk(copy).c_str());
  }

  temp_directory dir_;
  std::unique_ptr<temp_directory> far_;
  std::string name_;
};

TEST_P(save_walk, every_step_ended_by_a_kill_loses_nothing) {
  for (const save_case& c : {growing(), shrinking()}) {
    SCOPED_TRACE(c.name);
    const std::string content_file = dir_ / "new.bin";
    write_bytes(content_file, c.new_content);
    write_bytes(path(), c.old_content);
    tally seen;
    for (unsigned n = 1;; ++n) {
      SCOPED_TRACE("killed at step " + std::to_string(n));
      ASSERT_LT(n, 200u) << "the save never completed";
      child_process driver(bin_dir() + "sy_save_driver.exe",
                           "\"" + path() + "\" \"" + content_file + "\" " + std::to_string(n) + ":0");
      ASSERT_TRUE(driver.wait_for_exit(120000));
      if (driver.exit_code() != KILLED_AT_STEP) {
        ASSERT_EQ(driver.exit_code(), 0u);
        EXPECT_TRUE(read_bytes(path()) == c.new_content);
        break;
      }
      ++seen.steps;
      const std::string journal_path = journal();
      const left_state state{read_bytes(path()), file_contents(journal_path)};
      // The trailer follows the old bytes: a journal longer than them is armed.
      const bool armed = state.journal && state.journal->size() > c.old_content.size();
      const bool touched = state.file != c.old_content;
      if (touched) {
        ASSERT_TRUE(armed) << "the file was written before its journal was whole";
      }
      seen.torn += touched && state.file != c.new_content;
      for (const other_program& other : other_programs()) {
        SCOPED_TRACE(other.name);
        restore(path(), journal_path, state);
        const std::optional<std::string> theirs = other.act(path(), c);
        std::vector<sy::kept_copy> told;
        ASSERT_EQ(sy::repair_killed_save(sy::wide_from_gbk(path()),
                                               [&](const sy::kept_copy& copy) { told.push_back(copy); }),
                  0u);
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
            EXPECT_EQ(sy::gbk_from_wide(told[0].copy_path), kept[0]);
            EXPECT_EQ(told[0].read_error, 0u);
            seen.kept += 1;
          } else {
            EXPECT_TRUE(kept.empty() && told.empty());
          }
        }
        EXPECT_FALSE(file_exists(journal())) << "a journal was left";
        // Told once: the next repair finds nothing.
        told.clear();
        EXPECT_EQ(sy::repair_killed_save(sy::wide_from_gbk(path()),
                                               [&](const sy::kept_copy& copy) { told.push_back(copy); }),
                  0u);
        EXPECT_TRUE(told.empty());
        clear_kept();
      }
      seen.unarmed += !armed;
      restore(path(), journal_path, {c.old_content, std::nullopt});
    }
    std::printf("[ walk     ] %s%s: %d steps, %d without a journal, %d torn, %d copies kept\n", c.name,
                GetParam() ? " (journal in the user's folder)" : "", seen.steps, seen.unarmed, seen.torn, seen.kept);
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
  for (const save_case& c : {growing(), shrinking()}) {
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
            ASSERT_EQ(sy::repair_killed_save(sy::wide_from_gbk(path())), 0u);
            const std::string now = read_bytes(path());
            EXPECT_TRUE(now == c.old_content || now == c.new_content) << "a mix was left";
          }
        } else {
          // A step whose failure costs nothing: the journal's other place, or
          // its removal after the file was whole.
          EXPECT_TRUE(journal_left.empty());
          EXPECT_TRUE(read_bytes(path()) == c.new_content);
        }
        ASSERT_EQ(sy::repair_killed_save(sy::wide_from_gbk(path())), 0u);
        EXPECT_FALSE(file_exists(journal())) << "a journal was left";
        EXPECT_TRUE(kept_copies().empty());
      }
      EXPECT_GT(failed, 3);
    }
  }
}

// Saves ended at random moments by the clock instead of by a step. Not for
// CI: where a kill lands is luck. SY_KILL_RUNS (default 20) kills per case.
TEST_P(save_walk, soak_kills_at_random_moments_lose_nothing) {
  const char* runs_text = std::getenv("SY_KILL_RUNS");
  const int runs = runs_text ? std::atoi(runs_text) : 20;
  std::mt19937 random(std::random_device{}());
  for (const save_case& c : {growing(), shrinking()}) {
    SCOPED_TRACE(c.name);
    const std::string content_file = dir_ / "new.bin";
    write_bytes(content_file, c.new_content);
    for (int run = 0; run < runs; ++run) {
      write_bytes(path(), c.old_content);
      {
        child_process driver(bin_dir() + "sy_save_driver.exe", "\"" + path() + "\" \"" + content_file + "\"");
        driver.wait_for_exit(std::uniform_int_distribution<DWORD>(0, 120)(random));
      }
      ASSERT_EQ(sy::repair_killed_save(sy::wide_from_gbk(path())), 0u);
      const std::string now = read_bytes(path());
      EXPECT_TRUE(now == c.old_content || now == c.new_content) << "run " << run;
      EXPECT_FALSE(file_exists(journal()));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(journal_places, save_walk, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "in_the_users_folder" : "beside_the_file");
                         });

}  // namespace
