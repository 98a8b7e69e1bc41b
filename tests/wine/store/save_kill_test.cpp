// A save of a large table killed again and again, each time at a moment
// chosen by watching the files, so that every kill lands where it hurts: the
// temporary file complete but not yet renamed, the copy of the old content
// complete, the file itself half rewritten. After every kill the user has the
// complete old or the complete new content, never a mix; a program that
// wrote the file after the kill keeps exactly what it wrote; and the next
// load or save leaves nothing of ours behind.
//
// SY_KILL_RUNS sets the kills per way (8 by default); SY_KILL_SEED repeats
// a run's random delays. scripts/save-kill-loop.sh runs many more.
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

constexpr size_t OLD_SIZE = 24u << 20;
constexpr size_t NEW_SIZE = 22u << 20;  // another size, so a mix shows in the size too

struct table {
  uint32_t seed;
  std::string bytes;
};

// Large contents are compared with ==, never EXPECT_EQ: a failure would make
// GoogleTest print and diff megabytes.

// What the file holds: 0 the first table, 1 the second, -1 anything else.
int which(const std::string& path, const table (&tables)[2]) {
  const std::optional<std::string> content = sy_test::file_contents(path);
  if (!content) return -1;
  for (int i = 0; i < 2; ++i)
    if (*content == tables[i].bytes) return i;
  return -1;
}

// Another program writing the file after the kill, as the input method
// stores a phrase: in place, sharing reading and writing.
bool foreign_write(const std::string& path, const std::string& bytes) {
  const HANDLE file = CreateFileW(sy::wide_from_gbk(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size() && SetEndOfFile(file);
  CloseHandle(file);
  return ok;
}

// The first of our companions in `dir` with this extension, with its size.
bool companion(const std::string& dir, const char* extension, std::string& name, uint64_t& size) {
  WIN32_FIND_DATAA entry;
  const HANDLE search = FindFirstFileA((dir + "\\~sy*." + extension).c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  name = dir + "\\" + entry.cFileName;
  size = uint64_t(entry.nFileSizeHigh) << 32 | entry.nFileSizeLow;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &data))
    size = uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  return true;
}

// The moment a kill waits for.
enum class moment {
  temporary_complete,  // replacing: the new content is whole beside the file, not yet renamed
  copy_complete,       // in place: the copy of the old content is whole, the file untouched
  file_changing,       // in place: the file's first bytes are no longer the old ones
  never,               // the save runs to its end
};

const char* name_of(moment m) {
  switch (m) {
    case moment::temporary_complete: return "temporary complete";
    case moment::copy_complete: return "copy complete";
    case moment::file_changing: return "file half rewritten";
    case moment::never: return "not killed";
  }
  return "?";
}

struct run_result {
  bool finished = false;  // the save ended before the kill
  bool seen = false;      // the moment was seen and the kill followed it
  DWORD exit_code = 0;
};

// Starts the driver saving `t` to `path`; kills it when `when` is seen
// (then after `extra_us` more microseconds of waiting). `hold_copy`: opens
// the copy of the old content as soon as it appears, without letting anyone
// delete it, and keeps it open in `held` (a copy whose deletion fails).
run_result run_driver(const std::string& dir, const std::string& path, const table& t, size_t old_size,
                      const std::string& old_head, moment when, unsigned extra_us, HANDLE* held = nullptr) {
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
  const HANDLE watch = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  std::string name;
  uint64_t size = 0;
  for (;;) {
    if (WaitForSingleObject(driver.handle(), 0) == WAIT_OBJECT_0) break;
    bool at_moment = false;
    if (held && *held == INVALID_HANDLE_VALUE && companion(dir, "bak", name, size)) {
      *held = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                          nullptr);
    }
    switch (when) {
      case moment::temporary_complete:
        at_moment = companion(dir, "tmp", name, size) && size == t.bytes.size();
        break;
      case moment::copy_complete:
        at_moment = companion(dir, "bak", name, size) && size == old_size;
        break;
      case moment::file_changing: {
        char head[64];
        DWORD read = 0;
        at_moment = watch != INVALID_HANDLE_VALUE && SetFilePointer(watch, 0, nullptr, FILE_BEGIN) == 0 &&
                    ReadFile(watch, head, sizeof head, &read, nullptr) &&
                    std::string(head, read) != old_head.substr(0, sizeof head);
        break;
      }
      case moment::never:
        break;
    }
    if (at_moment) {
      QueryPerformanceCounter(&start);
      do QueryPerformanceCounter(&now);
      while (uint64_t(now.QuadPart - start.QuadPart) * 1000000 / frequency.QuadPart < extra_us);
      if (WaitForSingleObject(driver.handle(), 0) == WAIT_OBJECT_0) break;
      driver.end();
      result.seen = true;
      break;
    }
    SwitchToThread();
  }
  if (watch != INVALID_HANDLE_VALUE) CloseHandle(watch);
  if (result.seen) return result;
  EXPECT_TRUE(driver.wait_for_exit(120000));
  result.finished = true;
  result.exit_code = driver.exit_code();
  return result;
}

int kill_runs() {
  const char* runs = std::getenv("SY_KILL_RUNS");
  return runs && *runs ? std::atoi(runs) : 8;
}

uint32_t kill_seed() {
  const char* seed = std::getenv("SY_KILL_SEED");
  return seed && *seed ? static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)) : GetTickCount();
}

// What happens in one run, besides the kill.
enum class then {
  load,                  // the next load repairs
  other_program_writes,  // another program writes the file, then the next load
  copy_not_deletable,    // no kill: the save ends, but its copy cannot be deleted
};

struct step {
  moment when;
  then after;
};

struct way {
  const char* name;
  DWORD holder_sharing;     // 0: nobody else holds the file
  std::vector<step> steps;  // taken in turn, run after run
  moment risky;             // the moment that must be reached at least once per run
};

class save_kill_test : public ::testing::TestWithParam<way> {};

TEST_P(save_kill_test, killed_saves_lose_nothing_of_anybody) {
  const uint32_t seed = kill_seed();
  SCOPED_TRACE("SY_KILL_SEED=" + std::to_string(seed));
  const table tables[2] = {{1, sy_test::generated_table(1, OLD_SIZE)}, {2, sy_test::generated_table(2, NEW_SIZE)}};
  temp_directory dir;
  const std::string path = dir / "shuoyun.usr";
  ASSERT_TRUE(sy_test::write_file(path, tables[0].bytes));
  HANDLE holder = INVALID_HANDLE_VALUE;
  if (GetParam().holder_sharing != 0) {
    holder = CreateFileA(path.c_str(), GENERIC_READ, GetParam().holder_sharing, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  }
  const std::vector<std::string> only_the_file{"shuoyun.usr"};

  std::mt19937 random(seed);
  int current = 0;
  int landed[4] = {}, aimed[4] = {}, kept_old = 0, got_new = 0, torn = 0, foreign_runs = 0, foreign_kept = 0,
      undeletable = 0;
  const int runs = kill_runs();
  for (int run = 0; run < runs; ++run) {
    const step s = GetParam().steps[run % GetParam().steps.size()];
    SCOPED_TRACE("run " + std::to_string(run) + ", " + name_of(s.when));
    const int next = 1 - current;
    ++aimed[int(s.when)];
    HANDLE held_copy = INVALID_HANDLE_VALUE;
    const run_result result =
        run_driver(dir.path(), path, tables[next], tables[current].bytes.size(), tables[current].bytes, s.when,
                   static_cast<unsigned>(random() % 3000), s.after == then::copy_not_deletable ? &held_copy : nullptr);
    if (result.finished) {
      EXPECT_EQ(result.exit_code, 0u);
    }
    const std::optional<std::string> after_kill = sy_test::file_contents(path);
    ASSERT_TRUE(after_kill.has_value());
    const int found = which(path, tables);
    if (GetParam().holder_sharing == 0) {
      // Replacing by rename: the file itself is never anything but whole.
      EXPECT_NE(found, -1) << "a mix";
    }
    if (found == -1) ++torn;
    // Landed: the file is in the state the moment stands for.
    std::string name;
    uint64_t size = 0;
    const bool landed_here =
        result.seen && (s.when == moment::file_changing ? found == -1
                        : s.when == moment::temporary_complete
                            ? found == current && companion(dir.path(), "tmp", name, size)
                            : found == current && companion(dir.path(), "bak", name, size));
    if (landed_here) ++landed[int(s.when)];

    sy::save_failure detail;
    if (s.after == then::copy_not_deletable) {
      ASSERT_TRUE(result.finished);
      ASSERT_NE(held_copy, INVALID_HANDLE_VALUE) << "the copy was never seen";
      ASSERT_EQ(found, next);
      ++undeletable;
      // The finished save's copy is still there. Another program now writes
      // what looks like a half-rewritten file: the first block old, the rest
      // new. A copy of a finished save must not put anything back over it.
      std::string look_alike = tables[next].bytes;
      look_alike.replace(0, 4096, tables[current].bytes, 0, 4096);
      ASSERT_TRUE(foreign_write(path, look_alike));
      CloseHandle(held_copy);
      ASSERT_EQ(sy::recover_interrupted_save(sy::wide_from_gbk(path), &detail), 0u);
      EXPECT_TRUE(sy_test::file_contents(path) == look_alike) << "a finished save's copy rolled the file back";
      EXPECT_TRUE(detail.kept.empty());
      EXPECT_EQ(names_in(dir.path()), only_the_file);
      ASSERT_TRUE(foreign_write(path, tables[next].bytes));
      current = next;
      continue;
    }
    if (s.after == then::other_program_writes) {
      // The other program writes what it holds: here, what it read after the
      // kill with a phrase of its own added at the end.
      const std::string theirs = *after_kill + "zzzz 外来词\r\n";
      ASSERT_TRUE(foreign_write(path, theirs));
      ASSERT_EQ(sy::recover_interrupted_save(sy::wide_from_gbk(path), &detail), 0u);
      EXPECT_TRUE(sy_test::file_contents(path) == theirs) << "the other program's write was lost";
      ++foreign_runs;
      // Where the save had made its copy, the old content stays for the
      // user, as a plain file of exactly the old bytes, reported until the
      // user has been told.
      if (found == -1) {
        ASSERT_EQ(detail.kept.size(), 1u) << "a torn file was written over and nobody was told";
      }
      if (!detail.kept.empty()) {
        ++foreign_kept;
        ASSERT_EQ(detail.kept.size(), 1u);
        EXPECT_EQ(detail.kept[0].read_error, 0u);
        EXPECT_TRUE(sy_test::file_contents(sy::gbk_from_wide(detail.kept[0].copy_path)) == tables[current].bytes)
            << "the copy is not exactly the old content";
        const std::wstring copy = detail.kept[0].copy_path;
        sy::mark_kept_copy_told(detail.kept[0]);
        ASSERT_EQ(sy::recover_interrupted_save(sy::wide_from_gbk(path), &detail), 0u);
        EXPECT_TRUE(detail.kept.empty()) << "told twice";
        // The user deletes the copy; what is left of ours goes at the next load.
        EXPECT_TRUE(DeleteFileW(copy.c_str()));
        ASSERT_EQ(sy::recover_interrupted_save(sy::wide_from_gbk(path), &detail), 0u);
      }
      EXPECT_EQ(names_in(dir.path()), only_the_file);
      ASSERT_TRUE(foreign_write(path, tables[current].bytes));
      continue;
    }

    if (found == -1) {
      // A half-written file that may not be written now is neither repaired
      // nor passed as valid: the load fails, naming the copy, and the copy
      // stays for a later repair.
      ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
      EXPECT_EQ(sy::recover_interrupted_save(sy::wide_from_gbk(path), &detail), static_cast<DWORD>(ERROR_ACCESS_DENIED));
      EXPECT_FALSE(detail.backup_path.empty());
      EXPECT_TRUE(sy_test::file_contents(path) == after_kill) << "a file that may not be written was changed";
      ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    }
    // What the next load does (both programs): a half-written file gets its
    // old content back, and nothing of ours stays beside it.
    ASSERT_EQ(sy::recover_interrupted_save(sy::wide_from_gbk(path), &detail), 0u);
    EXPECT_TRUE(detail.kept.empty());
    const int repaired = which(path, tables);
    ASSERT_NE(repaired, -1) << "a mix after the repair";
    if (found != -1) {
      EXPECT_EQ(repaired, found) << "a whole file was changed by the repair";
    }
    (repaired == current ? kept_old : got_new) += 1;
    EXPECT_EQ(names_in(dir.path()), only_the_file);
    current = repaired;
  }
  // And a save after all that leaves nothing either.
  const run_result last =
      run_driver(dir.path(), path, tables[1 - current], 0, tables[current].bytes, moment::never, 0);
  EXPECT_EQ(last.exit_code, 0u);
  EXPECT_EQ(which(path, tables), 1 - current);
  EXPECT_EQ(names_in(dir.path()), only_the_file);
  if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);

  std::printf("[ figures  ] %s, %d runs, seed %u: kills landed in the risky state:", GetParam().name, runs, seed);
  for (moment m : {moment::temporary_complete, moment::copy_complete, moment::file_changing})
    if (aimed[int(m)]) std::printf(" %s %d of %d;", name_of(m), landed[int(m)], aimed[int(m)]);
  std::printf(" torn until repaired %d, old kept %d, new complete %d, other program's write kept %d (old content "
              "kept aside %d), finished saves with an undeletable copy %d\n",
              torn, kept_old, got_new, foreign_runs, foreign_kept, undeletable);
  EXPECT_GT(landed[int(GetParam().risky)], 0)
      << "no kill landed in the risky state (" << name_of(GetParam().risky) << "): the repair was not tested";
  RecordProperty("kills", runs);
  RecordProperty("landed_in_risky_state", landed[int(GetParam().risky)]);
}

const way REPLACING{"replacing",
                    0,
                    {{moment::temporary_complete, then::load}, {moment::temporary_complete, then::other_program_writes}},
                    moment::temporary_complete};
const way IN_PLACE{"in_place_under_a_reader",
                   FILE_SHARE_READ | FILE_SHARE_WRITE,
                   {{moment::file_changing, then::load},
                    {moment::file_changing, then::other_program_writes},
                    {moment::copy_complete, then::load},
                    {moment::never, then::copy_not_deletable}},
                   moment::file_changing};

INSTANTIATE_TEST_SUITE_P(ways, save_kill_test, ::testing::Values(REPLACING, IN_PLACE),
                         [](const ::testing::TestParamInfo<way>& info) { return std::string(info.param.name); });

}  // namespace
