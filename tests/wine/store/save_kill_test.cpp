// A save of a 50 MB table killed at random moments, many times over: after
// every kill the user has the complete old or the complete new content, never
// a mix, and the next load or save leaves nothing of ours behind.
//
// SY_KILL_RUNS sets the kills per way (8 by default, about a second each);
// scripts/save-kill-loop.sh runs many more.
#include "common/win/gbk_text.h"
#include "common/win/safe_save.h"
#include "tests/wine/store/generated_table.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using sy_test::names_in;
using sy_test::temp_directory;

constexpr size_t OLD_SIZE = 50u << 20;
constexpr size_t NEW_SIZE = 48u << 20;  // another size, so a mix shows in the size too

struct table {
  uint32_t seed;
  std::string bytes;
};

// What the file holds: 0 the first table, 1 the second, -1 anything else.
int which(const std::string& path, const table (&tables)[2]) {
  const std::optional<std::string> content = sy_test::file_contents(path);
  if (!content) return -1;
  for (int i = 0; i < 2; ++i)
    if (*content == tables[i].bytes) return i;
  return -1;
}

struct run_result {
  bool finished = false;  // the save ended before the kill
  DWORD exit_code = 0;
  DWORD save_ms = 0;  // from the start of the save to its end or the kill
};

// Starts the driver saving `t` to `path` and kills it `kill_after_ms` after
// the save began (never, when negative).
run_result run_driver(const std::string& path, const table& t, int kill_after_ms) {
  static int counter = 0;
  char event_name[64];
  std::snprintf(event_name, sizeof event_name, "sy_save_kill_%lu_%d", GetCurrentProcessId(), counter++);
  const HANDLE ready = CreateEventA(nullptr, FALSE, FALSE, event_name);
  sy_test::child_process driver(sy_test::bin_dir() + "sy_save_driver.exe",
                                "\"" + path + "\" " + std::to_string(t.seed) + " " + std::to_string(t.bytes.size()) +
                                    " " + event_name);
  run_result result;
  if (WaitForSingleObject(ready, 60000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "the driver did not start its save";
    CloseHandle(ready);
    return result;
  }
  CloseHandle(ready);
  const DWORD begun = GetTickCount();
  if (kill_after_ms >= 0 && !driver.wait_for_exit(static_cast<DWORD>(kill_after_ms))) {
    driver.end();
    result.save_ms = GetTickCount() - begun;
    return result;
  }
  EXPECT_TRUE(driver.wait_for_exit(120000));
  result.save_ms = GetTickCount() - begun;
  result.finished = true;
  result.exit_code = driver.exit_code();
  return result;
}

int kill_runs() {
  const char* runs = std::getenv("SY_KILL_RUNS");
  return runs && *runs ? std::atoi(runs) : 8;
}

struct way {
  const char* name;
  DWORD holder_sharing;  // 0: nobody else holds the file
};

class save_kill_test : public ::testing::TestWithParam<way> {};

TEST_P(save_kill_test, killed_saves_leave_the_old_or_the_new_table_whole) {
  const table tables[2] = {{1, sy_test::generated_table(1, OLD_SIZE)}, {2, sy_test::generated_table(2, NEW_SIZE)}};
  temp_directory dir;
  const std::string path = dir / "shuoyun.usr";
  ASSERT_TRUE(sy_test::write_file(path, tables[0].bytes));
  HANDLE holder = INVALID_HANDLE_VALUE;
  if (GetParam().holder_sharing != 0) {
    holder = CreateFileA(path.c_str(), GENERIC_READ, GetParam().holder_sharing, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  }

  // One whole save first: how long a save takes sets the range of kill moments.
  const run_result whole = run_driver(path, tables[1], -1);
  ASSERT_TRUE(whole.finished);
  ASSERT_EQ(whole.exit_code, 0u);
  ASSERT_EQ(which(path, tables), 1);
  int current = 1;

  std::mt19937 random(GetTickCount());
  int kept_old = 0, got_new = 0, torn_before_repair = 0, leftovers_after_kill = 0, finished = 0;
  const int runs = kill_runs();
  for (int run = 0; run < runs; ++run) {
    const int next = 1 - current;
    const int kill_after = static_cast<int>(random() % (whole.save_ms + whole.save_ms / 5 + 1));
    const run_result result = run_driver(path, tables[next], kill_after);
    if (result.finished) {
      ++finished;
      EXPECT_EQ(result.exit_code, 0u);
    }
    const int found = which(path, tables);
    if (GetParam().holder_sharing == 0) {
      // Replacing by rename: the file itself is never anything but whole.
      EXPECT_NE(found, -1) << "run " << run << ", killed after " << kill_after << " ms: a mix";
    }
    if (found == -1) ++torn_before_repair;
    if (names_in(dir.path()).size() > 1) ++leftovers_after_kill;

    // What the next load does (both programs): a half-written file gets its
    // old content back, and nothing of ours stays beside it.
    sy::save_failure detail;
    ASSERT_EQ(sy::recover_interrupted_save(sy::wide_from_gbk(path), &detail), 0u);
    const int repaired = which(path, tables);
    ASSERT_NE(repaired, -1) << "run " << run << ", killed after " << kill_after << " ms: a mix after the repair";
    EXPECT_TRUE(repaired == current || repaired == next);
    (repaired == current ? kept_old : got_new) += 1;
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"shuoyun.usr"}) << "run " << run;
    current = repaired;
  }
  // And a save after all that leaves nothing either.
  const run_result last = run_driver(path, tables[1 - current], -1);
  EXPECT_EQ(last.exit_code, 0u);
  EXPECT_EQ(which(path, tables), 1 - current);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"shuoyun.usr"});
  if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);

  std::printf("[ figures  ] %s: %d kills within %lu ms saves: old kept %d, new complete %d (save finished first %d), "
              "torn until repaired %d, leftovers until the next load %d\n",
              GetParam().name, runs, whole.save_ms, kept_old, got_new, finished, torn_before_repair,
              leftovers_after_kill);
  RecordProperty("kills", runs);
  RecordProperty("torn_until_repaired", torn_before_repair);
}

INSTANTIATE_TEST_SUITE_P(ways, save_kill_test,
                         ::testing::Values(way{"replacing", 0},
                                           way{"in_place_under_a_reader", FILE_SHARE_READ | FILE_SHARE_WRITE}),
                         [](const ::testing::TestParamInfo<way>& info) { return std::string(info.param.name); });

}  // namespace
