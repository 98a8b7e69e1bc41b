// Saving over another program's changes: a 50 MB code table with 100 changed
// lines on each side is merged, three ways. The figures that matter are the
// time of one merge and the memory it takes on top of its three inputs
// (counted by the allocator below, result included), beside the table's size.

#include "bench/code_table.h"
#include "editor/core/line_merge.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

// Every allocation of this program is counted: what is held now, and the
// most held since the last reset.
namespace {
std::atomic<size_t> held{0};
std::atomic<size_t> most_held{0};
constexpr size_t HEADER = 16;  // keeps the block as aligned as malloc's
}  // namespace

void* operator new(size_t size) {
  void* block = std::malloc(size + HEADER);
  if (!block) throw std::bad_alloc();
  *static_cast<size_t*>(block) = size;
  const size_t now = held += size;
  size_t most = most_held.load(std::memory_order_relaxed);
  while (now > most && !most_held.compare_exchange_weak(most, now)) {
  }
  return static_cast<char*>(block) + HEADER;
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
  if (!p) return;
  char* block = static_cast<char*>(p) - HEADER;
  held -= *reinterpret_cast<size_t*>(block);
  std::free(block);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace {

constexpr double MB = 1 << 20;

std::vector<size_t> line_starts(const std::string& table) {
  std::vector<size_t> starts{0};
  for (size_t i = table.find("\r\n"); i != std::string::npos; i = table.find("\r\n", i + 2)) starts.push_back(i + 2);
  starts.pop_back();  // the end, not a line
  return starts;
}

// The table with `count` lines changed, spread evenly from line `first`:
// in turn a line edited, a line added after one, a line removed.
std::string changed(const std::string& table, const std::vector<size_t>& starts, size_t first, size_t count,
                    const char* mark) {
  std::string out;
  out.reserve(table.size() + count * 32);
  const size_t every = starts.size() / count;
  size_t copied = 0;
  for (size_t k = 0; k < count; ++k) {
    const size_t line = first + k * every;
    const size_t begin = starts[line], end = table.find("\r\n", begin) + 2;
    out.append(table, copied, begin - copied);
    switch (k % 3) {
      case 0: out.append(table, begin, end - 2 - begin).append(mark).append("\r\n"); break;  // edited
      case 1: out.append(table, begin, end - begin).append("zz ").append(mark).append("\r\n"); break;  // added
      case 2: break;  // removed
    }
    copied = end;
  }
  out.append(table, copied, std::string::npos);
  return out;
}

struct merge_inputs {
  std::string table, disk, user;
  sy::merge_base base;
  size_t lines = 0;
};

const merge_inputs& inputs() {
  static const merge_inputs in = [] {
    merge_inputs in;
    in.table = sy_bench::code_table(size_t(50) << 20);
    const std::vector<size_t> starts = line_starts(in.table);
    in.lines = starts.size();
    in.disk = changed(in.table, starts, 7, 100, "他");
    in.user = changed(in.table, starts, 7 + starts.size() / 200, 100, "你");
    in.base = sy::make_merge_base(in.table);
    return in;
  }();
  return in;
}

void line_merge_bench(benchmark::State& state) {
  const merge_inputs& in = inputs();
  size_t extra = 0;
  sy::line_merge_result last;
  for (auto _ : state) {
    last = {};
    const size_t before = held;
    most_held = before;
    sy::line_merge_result merged = sy::merge_lines(in.base, in.disk, in.user, "");
    extra = most_held - before;
    benchmark::DoNotOptimize(merged.bytes.data());
    last = std::move(merged);
  }
  if (last.conflicts != 0 || last.lines_added != 67 || last.lines_removed != 67) {
    state.SkipWithError("the merge found other changes than were made");
  }
  state.counters["table_MB"] = double(in.table.size()) / MB;
  state.counters["lines"] = double(in.lines);
  state.counters["extra_MB"] = double(extra) / MB;
  state.counters["extra_x_table"] = double(extra) / double(in.table.size());
  state.counters["base_kept_MB"] = double(in.base.lines.size() * sizeof(uint64_t)) / MB;
}

// What loading adds: the fingerprints of every line.
void make_merge_base_bench(benchmark::State& state) {
  const merge_inputs& in = inputs();
  for (auto _ : state) {
    sy::merge_base base = sy::make_merge_base(in.table);
    benchmark::DoNotOptimize(base.lines.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.table.size()));
}

}  // namespace

BENCHMARK(line_merge_bench)->Unit(benchmark::kMillisecond);
BENCHMARK(make_merge_base_bench)->Unit(benchmark::kMillisecond);
