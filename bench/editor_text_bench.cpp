// Loading and saving a large code table: the line rules and both directions
// of the codec, against a plain copy of the same bytes. Throughput is counted
// in file bytes for every step.

#include "bench/code_table.h"
#include "editor/core/editor_text.h"
#include "tests/native/system_gbk.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <iconv.h>
#include <map>
#include <random>
#include <string>

#ifdef __GLIBC__
#include <malloc.h>
// Results of many megabytes would otherwise be fresh pages from mmap on every
// run, and the benchmark would time the kernel's page faults, not the code.
// The plain copy writes into a buffer made once; the steps under test get the
// same warm memory from a heap that keeps what it was given.
const bool steady_heap = [] {
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  return true;
}();
#endif

namespace {

const std::string& table_of_mb(int64_t mb) {
  static std::map<int64_t, std::string> tables;
  std::string& table = tables[mb];
  if (table.empty()) table = sy_bench::code_table(size_t(mb) << 20);
  return table;
}

void set_bytes(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void memcpy_bench(benchmark::State& state) {
  const std::string& file = table_of_mb(state.range(0));
  std::string copy(file.size(), '\0');
  for (auto _ : state) {
    std::memcpy(&copy[0], file.data(), file.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  set_bytes(state, file.size());
}

void text_from_file_bytes_bench(benchmark::State& state) {
  const std::string& file = table_of_mb(state.range(0));
  for (auto _ : state) {
    sy::loaded_text loaded = sy::text_from_file_bytes(file);
    benchmark::DoNotOptimize(loaded.text.data());
  }
  set_bytes(state, file.size());
}

void decode_bench(benchmark::State& state) {
  const std::string& file = table_of_mb(state.range(0));
  const sy::gbk_codec& codec = sy_test::system_gbk_codec();
  for (auto _ : state) {
    std::u16string text = codec.decode(file);
    benchmark::DoNotOptimize(text.data());
  }
  set_bytes(state, file.size());
}

void encode_bench(benchmark::State& state) {
  const std::string& file = table_of_mb(state.range(0));
  const sy::gbk_codec& codec = sy_test::system_gbk_codec();
  const std::u16string text = codec.decode(file);
  for (auto _ : state) {
    sy::gbk_codec::encode_result result = codec.encode(text);
    benchmark::DoNotOptimize(result.bytes.data());
  }
  set_bytes(state, file.size());
}

// For scale: the C library's own conversion of the same file.
void iconv_decode_bench(benchmark::State& state) {
  const std::string& file = table_of_mb(state.range(0));
  const iconv_t cd = iconv_open("UTF-16LE", "GBK");
  std::string out(file.size() * 2, '\0');
  for (auto _ : state) {
    char* in = const_cast<char*>(file.data());
    char* o = &out[0];
    size_t in_left = file.size(), out_left = out.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    iconv(cd, &in, &in_left, &o, &out_left);
    benchmark::DoNotOptimize(out.data());
  }
  iconv_close(cd);
  set_bytes(state, file.size());
}

void build_codec_bench(benchmark::State& state) {
  for (auto _ : state) {
    sy::gbk_codec codec = sy::gbk_codec::build(sy_test::system_decode_pair, sy_test::system_encode_char);
    benchmark::DoNotOptimize(&codec);
  }
}

}  // namespace

#define SY_FILE_SIZES Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)
BENCHMARK(memcpy_bench)->SY_FILE_SIZES;
BENCHMARK(text_from_file_bytes_bench)->SY_FILE_SIZES;
BENCHMARK(decode_bench)->SY_FILE_SIZES;
BENCHMARK(encode_bench)->SY_FILE_SIZES;
BENCHMARK(iconv_decode_bench)->SY_FILE_SIZES;
BENCHMARK(build_codec_bench)->Unit(benchmark::kMillisecond);
