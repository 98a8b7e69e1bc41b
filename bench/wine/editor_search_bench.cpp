// Finding a word in a large code table as the editor does it: the text in
// the real edit control, searched in the control's own buffer from the start
// (Ctrl+Home, F3). Beside it the time edit.exe takes to open the same table
// (start until its message loop first waits, the file loaded and shown), and
// the part of that spent putting the text into the control.
// The worst cases: the only occurrence on the last line, and a word that is
// not there at all, each in either case and with match case.
// Usage: editor_search_bench <edit.exe> <work dir> <MB>...
// (run by scripts/bench-editor-search.sh)
#include "bench/wine/bench_tables.h"
#include "editor/core/text_search.h"
#include "tests/native/system_gbk.h"
#include "ui/multiline_edit.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using sy_bench::code_table;
using sy_bench::open_in_editor;
using sy_bench::seconds_now;
using sy_bench::write_whole;

// The open benchmark's table, then one last line holding the word searched
// for: 'z' and hanzi with lead byte 0xD7 appear nowhere else.
std::string table_with_one_last_word(size_t size) { return code_table(size) + "zzzz 做座\r\n"; }

}  // namespace

int main(int argc, char** argv) {
  const sy::gbk_codec& codec = sy_test::system_gbk_codec();
  HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (argc < 3) {
    std::fprintf(stderr, "usage: editor_search_bench <edit.exe> <work dir> <MB>...\n");
    return 2;
  }
  std::printf("%6s %10s %10s %12s  %-28s %10s\n", "MB", "units", "open s", "set text s", "search from the start",
              "best ms");
  for (int a = 3; a < argc; ++a) {
    const size_t megabytes = size_t(std::atoi(argv[a]));
    const std::string bytes = table_with_one_last_word(megabytes * 1000 * 1000);
    const std::string path = std::string(argv[2]) + "\\search-" + std::to_string(megabytes) + "mb.usr";
    const double open_seconds = write_whole(path, bytes) ? open_in_editor(argv[1], path) : -1;
    const std::u16string text = codec.decode(bytes);
    sy::multiline_edit edit = sy::multiline_edit::create(
        parent, 100, WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL, 0);
    edit.set_limit(0x7FFFFFFF);
    const double set_start = seconds_now();
    edit.set_text(text);
    const double set_seconds = seconds_now() - set_start;

    const struct {
      const char* name;
      std::u16string_view needle;
      bool match_case;
    } searches[] = {
        {"last line, either case", u"ZZZZ", false},
        {"last line, match case", u"zzzz", true},
        {"last line, hanzi", u"做座", false},
        {"nowhere, either case", u"zzzy", false},
        {"nowhere, match case", u"zzzy", true},
    };
    bool first_row = true;
    for (const auto& s : searches) {
      double best = 1e9;
      size_t found = sy::text_match::npos;
      for (int run = 0; run < 5; ++run) {
        const double start = seconds_now();
        const sy::text_match m = edit.with_text([&](std::u16string_view view) {
          return sy::find_in_text(view, sy::search_request{s.needle, s.match_case, true}, 0);
        });
        best = std::min(best, seconds_now() - start);
        found = m.start;
      }
      const bool right = std::string(s.name).rfind("nowhere", 0) == 0 ? found == sy::text_match::npos
                                                                        : found != sy::text_match::npos;
      if (first_row) {
        std::printf("%6zu %10zu %10.2f %12.2f  %-28s %10.1f%s\n", megabytes, text.size(), open_seconds, set_seconds,
                    s.name, best * 1000, right ? "" : "  WRONG RESULT");
      } else {
        std::printf("%6s %10s %10s %12s  %-28s %10.1f%s\n", "", "", "", "", s.name, best * 1000,
                    right ? "" : "  WRONG RESULT");
      }
      first_row = false;
      std::fflush(stdout);
    }
    DestroyWindow(edit.handle());
  }
  DestroyWindow(parent);
  return 0;
}
