// Replace All and Go to line on a large code table, as the editor does them:
// the editor's own text_replacer and go_to_line on an edit control made and
// filled as edit.exe makes and fills its text area. The yardstick is the
// time edit.exe takes to open the same table (start until its message loop
// first waits, the table loaded and shown), taken in every round beside the
// two, so that a slow moment of the machine weighs on both.
//   Replace All: a table of `MB` (default 10) MiB with 1,000 occurrences of a
//   word spread over it, each replaced by two hanzi, the window drawn after.
//   Target: at most 1.1 x the open time (the median of each round's ratio).
//   Go to line: from line 1 to line 800,000 and back, the window drawn after
//   each. Target: at most 50 ms.
// Usage: editor_replace_bench <edit.exe> <work dir> [MB] [rounds]
// (run by scripts/bench-editor-replace.sh)
#include "bench/wine/bench_tables.h"
#include "editor/go_to_line_win.h"
#include "editor/text_finder_win.h"
#include "editor/text_replacer_win.h"
#include "tests/native/system_gbk.h"
#include "ui/multiline_edit.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using sy_bench::open_in_editor;
using sy_bench::seconds_now;

constexpr int OCCURRENCES = 1000;
constexpr int FAR_LINE = 800000;

// The code table with the word "zqzq" (no code has a 'z') before the code of
// OCCURRENCES lines spread evenly over it.
std::string table_with_words(size_t size) {
  const std::string plain = sy_bench::code_table(size);
  std::string bytes;
  bytes.reserve(plain.size() + OCCURRENCES * 4);
  const size_t step = plain.size() / OCCURRENCES;
  size_t copied = 0;
  for (int i = 0; i < OCCURRENCES; ++i) {
    const size_t line_start = i == 0 ? 0 : plain.find("\r\n", i * step) + 2;
    bytes.append(plain, copied, line_start - copied);
    bytes += "zqzq";
    copied = line_start;
  }
  bytes.append(plain, copied, std::string::npos);
  return bytes;
}

// The editor's text font: 宋体 14 with the quality the system's smoothing gives.
HFONT editor_font() {
  BOOL smoothing = FALSE;
  UINT type = 0;
  BYTE quality = DEFAULT_QUALITY;
  if (SystemParametersInfoW(SPI_GETFONTSMOOTHING, 0, &smoothing, 0)) {
    if (!smoothing) quality = NONANTIALIASED_QUALITY;
    else if (SystemParametersInfoW(SPI_GETFONTSMOOTHINGTYPE, 0, &type, 0) && type == FE_FONTSMOOTHINGSTANDARD)
      quality = ANTIALIASED_QUALITY;
  }
  return CreateFontW(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, quality, DEFAULT_PITCH | FF_DONTCARE, L"宋体");
}

void pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: editor_replace_bench <edit.exe> <work dir> [MB] [rounds]\n");
    return 2;
  }
  const size_t megabytes = argc > 3 ? size_t(std::atoi(argv[3])) : 10;
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 5;
  const std::string bytes = table_with_words(megabytes * 1024 * 1024);
  const std::string path = std::string(argv[2]) + "\\replace-" + std::to_string(megabytes) + "mib.usr";
  if (!sy_bench::write_whole(path, bytes)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 1;
  }
  const std::u16string text = sy_test::system_gbk_codec().decode(bytes);
  HFONT font = editor_font();
  HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000, 700, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);

  std::printf("%zu MiB, %zu UTF-16 units, %d occurrences, %d rounds\n", megabytes, text.size(), OCCURRENCES, rounds);
  std::printf("%5s %10s %10s %14s %8s %16s %10s %12s %14s\n", "round", "open s", "fill s", "replace all s", "ratio",
              "go to 800000 ms", "(moving)", "(redraw ms)", "back to 1 ms");
  std::vector<double> ratios, opens, fills, replaces, far_jumps, far_moves, redraws, back_jumps;
  bool right = true;
  for (int round = 0; round < rounds; ++round) {
    const double open_seconds = open_in_editor(argv[1], path);

    sy::multiline_edit edit = sy::multiline_edit::create(
        parent, 100, WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL,
        WS_EX_CLIENTEDGE);
    edit.move(0, 0, 980, 650);
    edit.set_font(font);
    edit.set_limit(0x7FFFFFFF);
    double start = seconds_now();
    edit.set_text(text);
    UpdateWindow(edit.handle());
    const double fill_seconds = seconds_now() - start;
    pump();
    sy::text_finder finder;
    finder.attach(parent, edit);
    sy::text_replacer replacer;
    replacer.attach(parent, edit, finder);
    finder.set_search(u"ZQZQ", false);

    start = seconds_now();
    const size_t replaced = replacer.replace_all(u"朔云");
    UpdateWindow(edit.handle());
    const double replace_seconds = seconds_now() - start;
    right = right && replaced == OCCURRENCES;

    start = seconds_now();
    right = sy::go_to_line(edit, FAR_LINE) && right;
    const double far_move_ms = (seconds_now() - start) * 1000;
    UpdateWindow(edit.handle());
    const double far_ms = (seconds_now() - start) * 1000;
    // The control's own redraw there, the caret not moving: any page of
    // the text that deep costs this much to draw.
    start = seconds_now();
    InvalidateRect(edit.handle(), nullptr, TRUE);
    UpdateWindow(edit.handle());
    const double redraw_ms = (seconds_now() - start) * 1000;
    start = seconds_now();
    right = sy::go_to_line(edit, 1) && right;
    UpdateWindow(edit.handle());
    const double back_ms = (seconds_now() - start) * 1000;
    DestroyWindow(edit.handle());
    pump();

    const double ratio = replace_seconds / open_seconds;
    std::printf("%5d %10.2f %10.2f %14.2f %8.2f %16.1f %10.1f %12.1f %14.1f\n", round + 1, open_seconds, fill_seconds,
                replace_seconds, ratio, far_ms, far_move_ms, redraw_ms, back_ms);
    std::fflush(stdout);
    opens.push_back(open_seconds);
    replaces.push_back(replace_seconds);
    ratios.push_back(ratio);
    far_jumps.push_back(far_ms);
    far_moves.push_back(far_move_ms);
    redraws.push_back(redraw_ms);
    fills.push_back(fill_seconds);
    back_jumps.push_back(back_ms);
  }
  std::printf("%5s %10.2f %10.2f %14.2f %8.2f %16.1f %10.1f %12.1f %14.1f\n", "med", median(opens), median(fills),
              median(replaces), median(ratios), median(far_jumps), median(far_moves), median(redraws),
              median(back_jumps));
  std::printf("(medians; targets: ratio of Replace All to open <= 1.10, go to line 800000 <= 50 ms)\n");
  if (!right) std::printf("WRONG RESULT: not every occurrence replaced, or a line not reached\n");
  DestroyWindow(parent);
  DeleteObject(font);
  return right ? 0 : 1;
}
