// Start-up of the settings dialog against a bare window with as many child
// windows (startup_bare_window), in one Wine prefix, interleaved round by
// round so that whatever else the machine does falls on both alike.
//
// A program is ready when its window is shown, its message loop answers and
// every part of the window has painted: the time runs from CreateProcess
// until then. The dialog's descendants are counted on a first, unmeasured
// start, and the bare window gets that many children. Medians are printed
// with their ratio (dialog / bare window), the median of each round's own
// ratio, and the ratio of the best times: on a busy machine other work only
// ever adds to a time, so the best runs are the least disturbed.
//
// The bare window runs a second time with the common controls library
// loaded first, as the dialog must for its tab and tooltip controls: what
// that library's loading costs is the step from the first to the second.
// The first start also writes down the dialog's window tree, and a replica
// of it (startup_replica_window) runs in the same rounds: the dialog's time
// over the replica's is what its own code costs beyond making its windows.
// Usage: startup_bench_driver <rounds> <bare window.exe> <replica.exe> <dialog> [<other dialog>...]
// Further dialogs (another build of the program) are timed in the same rounds,
// and each is compared with the first round by round.
#include "bench/wine/bench_tables.h"
#include "bench/wine/window_tree.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using sy_bench::seconds_now;

constexpr double READY_LIMIT_SECONDS = 60;

int descendants_of(HWND window) {
  int count = 0;
  EnumChildWindows(
      window, [](HWND, LPARAM data) CALLBACK -> BOOL { return ++*reinterpret_cast<int*>(data), TRUE; },
      reinterpret_cast<LPARAM>(&count));
  return count;
}

struct run {
  double seconds = -1;  // < 0: never became ready
  int children = 0;
  std::vector<sy_bench::tree_window> tree;  // when asked for
};

// Starts the program, waits until it is ready, closes it as its user would
// (WM_CLOSE) and waits until it has ended.
run start_and_close(const std::string& program, const std::string& arguments, bool with_tree = false) {
  run result;
  PROCESS_INFORMATION process{};
  const double start = seconds_now();
  if (!sy_bench::start_program(program, arguments, process)) return result;
  HWND window = nullptr;
  while (seconds_now() - start < READY_LIMIT_SECONDS) {
    // Asleep until the program first waits for input, which it does once its
    // loop has run out of messages: asking the window server about its
    // windows every millisecond would take the server's time from the very
    // program that is being timed.
    const double left = READY_LIMIT_SECONDS - (seconds_now() - start);
    WaitForInputIdle(process.hProcess, DWORD(std::max(0.0, left) * 1000));
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) break;
    window = sy_bench::shown_window_of(process.dwProcessId);
    DWORD_PTR answer = 0;
    // Sent messages are answered only from the message loop; then whatever
    // is still unpainted paints before RedrawWindow returns.
    if (window && SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer)) {
      RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
      result.seconds = seconds_now() - start;
      result.children = descendants_of(window);
      if (with_tree) result.tree = sy_bench::capture_window_tree(window);
      break;
    }
    Sleep(1);
  }
  if (window) PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "%s did not end after WM_CLOSE; terminated\n", program.c_str());
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 10000);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return result;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A 95 % confidence interval of the median, free of any assumed
// distribution: the order statistics that the count of values below the
// median (binomial, n and one half) brackets 95 % of the time, by the normal
// approximation. Empty (0, 0) below six values, where it says nothing.
std::pair<double, double> median_interval(std::vector<double> values) {
  const size_t n = values.size();
  if (n < 6) return {0, 0};
  std::sort(values.begin(), values.end());
  const double half_width = 0.98 * std::sqrt(double(n));  // 1.96 standard deviations of n / 2
  const size_t low = size_t(std::max(1.0, std::round(double(n) / 2 - half_width)));
  const size_t high = size_t(std::min(double(n), std::round(double(n) / 2 + half_width + 1)));
  return {values[low - 1], values[high - 1]};  // 1-based ranks
}

// The order of the programs in a round: the rows of a balanced Latin square
// (a Williams design), taken in turn. Over a whole cycle of rows each
// program runs first equally often and right after each other program
// equally often, so what a program leaves behind for the next one (its
// teardown in the window server and the X server, the caches it fills)
// falls on every program alike. In a plain rotation each program would
// always follow the same one, and that one's trace would count as its own.
size_t order_rows(size_t programs) { return programs % 2 ? 2 * programs : programs; }

std::vector<size_t> order_of_round(size_t programs, size_t round) {
  std::vector<size_t> order(programs);
  size_t low = 1, high = programs - 1;
  for (size_t i = 1; i < programs; ++i) order[i] = i % 2 ? low++ : high--;  // 0, 1, n-1, 2, n-2, ...
  const size_t row = round % order_rows(programs);
  for (size_t& p : order) p = (p + row) % programs;
  if (row >= programs) std::reverse(order.begin(), order.end());  // odd counts need the mirrored rows too
  return order;
}

std::string base_name(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s <rounds> <bare window.exe> <replica.exe> <dialog> [<other dialog>...]\n", argv[0]);
    return 2;
  }
  const int rounds = std::max(1, std::atoi(argv[1]));
  const std::vector<std::string> dialogs(argv + 4, argv + argc);

  // Unmeasured: the first start of each program fills the caches; the
  // dialog's descendants are counted and its window tree written down here.
  const run first = start_and_close(dialogs.front(), "", true);
  if (first.seconds < 0) {
    std::fprintf(stderr, "the dialog never became ready: is the installation's registry key set?\n");
    return 1;
  }
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  const std::wstring tree_path = std::wstring(temp) + L"sy_startup_window_tree.txt";
  if (!sy_bench::write_window_tree(tree_path, first.tree)) {
    std::fprintf(stderr, "cannot write the window tree\n");
    return 1;
  }
  const std::string tree_argument = '"' + sy_bench::narrow(tree_path, CP_ACP) + '"';

  // The yardsticks first, then the dialogs; each round starts them in its
  // row's order.
  struct program {
    std::string label, path, arguments;
  };
  std::vector<program> programs{{"bare window", argv[2], std::to_string(first.children)},
                                {"bare + common controls", argv[2], std::to_string(first.children) + " common-controls"},
                                {"replica of its windows", argv[3], tree_argument}};
  for (const std::string& dialog : dialogs) programs.push_back({base_name(dialog), dialog, ""});
  const size_t yardsticks = 3;
  for (size_t p = 1; p < programs.size(); ++p) start_and_close(programs[p].path, programs[p].arguments);
  start_and_close(programs[0].path, programs[0].arguments);

  std::vector<std::vector<double>> times(programs.size());
  std::vector<std::vector<double>> ratios(programs.size() * yardsticks);  // [p * yardsticks + y]
  std::vector<std::vector<double>> to_first_dialog(programs.size());  // the other builds, round by round
  int dropped = 0;
  for (int r = 0; r < rounds; ++r) {
    std::vector<double> this_round(programs.size(), -1);
    bool complete = true;
    for (const size_t p : order_of_round(programs.size(), size_t(r))) {
      const run timed = start_and_close(programs[p].path, programs[p].arguments);
      if (timed.seconds < 0) {
        std::fprintf(stderr, "%s never became ready in round %d\n", programs[p].label.c_str(), r + 1);
        // A yardstick is made of Wine's windows alone: a rare crash inside
        // Wine costs its round, not the run. A dialog that fails ends it.
        if (p >= yardsticks) return 1;
        complete = false;
        break;
      }
      if (p < yardsticks && timed.children != first.children) {
        std::fprintf(stderr, "the %s has %d child windows, not %d\n", programs[p].label.c_str(), timed.children,
                     first.children);
        return 1;
      }
      this_round[p] = timed.seconds;
    }
    if (!complete) {
      ++dropped;
      continue;
    }
    for (size_t p = 0; p < programs.size(); ++p) {
      times[p].push_back(this_round[p]);
      for (size_t y = 0; y < yardsticks; ++y) ratios[p * yardsticks + y].push_back(this_round[p] / this_round[y]);
      if (p > yardsticks) to_first_dialog[p].push_back(this_round[p] / this_round[yardsticks]);
    }
  }

  if (dropped == rounds) return 1;
  std::printf("child windows: %d; rounds: %d (median of each; the order is balanced over every %zu rounds)\n",
              first.children, rounds - dropped, order_rows(programs.size()));
  if (dropped) std::printf("rounds dropped because a yardstick never became ready: %d\n", dropped);
  std::printf("%-28s %10s %10s %10s %10s\n", "program", "median ms", "best ms", "ratio", "best ratio");
  const auto best_of = [&](size_t p) { return *std::min_element(times[p].begin(), times[p].end()); };
  for (size_t p = 0; p < programs.size(); ++p) {
    const double ratio = median(times[p]) / median(times[0]);
    std::printf("%-28s %10.0f %10.0f %9.2fx %9.2fx\n", programs[p].label.c_str(), median(times[p]) * 1000,
                best_of(p) * 1000, ratio, best_of(p) / best_of(0));
  }
  for (size_t p = yardsticks; p < programs.size(); ++p) {
    const std::vector<double>& to_bare = ratios[p * yardsticks];
    const std::vector<double>& to_library = ratios[p * yardsticks + 1];
    const std::vector<double>& to_replica = ratios[p * yardsticks + 2];
    const auto [bare_low, bare_high] = median_interval(to_bare);
    const auto [library_low, library_high] = median_interval(to_library);
    const auto [replica_low, replica_high] = median_interval(to_replica);
    std::printf("median of the rounds' own ratios, %s: %.2fx (to the bare window), %.2fx (to it with the common "
                "controls), %.2fx (to the replica)\n",
                programs[p].label.c_str(), median(to_bare), median(to_library), median(to_replica));
    if (bare_high > 0) {
      std::printf("  95 %% interval of those medians: %.2f-%.2fx, %.2f-%.2fx and %.2f-%.2fx\n", bare_low, bare_high,
                  library_low, library_high, replica_low, replica_high);
    }
  }
  // Another build against this one, round by round: the finest comparison
  // there is here, as both meet the same moments of the machine.
  for (size_t p = yardsticks + 1; p < programs.size(); ++p) {
    const auto [low, high] = median_interval(to_first_dialog[p]);
    std::printf("median of the rounds' own ratios, %s to %s: %.3fx", programs[p].label.c_str(),
                programs[yardsticks].label.c_str(), median(to_first_dialog[p]));
    if (high > 0) std::printf(" (95 %% interval %.3f-%.3fx)", low, high);
    std::printf("\n");
  }
  return 0;
}
