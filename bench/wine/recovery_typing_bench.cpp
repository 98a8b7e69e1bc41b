// Typing in edit.exe while it writes the recovery copy of a large table.
//
// Opens a generated GBK code table, then measures keystroke-to-character
// times: a WM_CHAR sent to the text area returns once the character is in
// the text, so its time is what a typist waits for the character. Two runs:
//   - no copy: keystrokes 30 ms apart, so the pause that writes a copy never
//     comes;
//   - during a copy: a keystroke, the pause that starts the copy (the window
//     thread copies the text, the copies' thread checksums and writes it),
//     then keystrokes 30 ms apart until the copy is on disk (each restarts
//     the pause, so the copy awaited is the one that pause started). Around the
//     moment the pause ends, WM_NULL probes every 2 ms measure how long the
//     window thread is away taking the text: a keystroke then waits that
//     long at most. The first round writes the base copy of the load too.
// Usage: recovery_typing_bench <edit.exe> <work dir> <MB> [rounds]
// The editor is left with 放弃退出, which removes its copies.
#include "bench/wine/bench_tables.h"
#include "editor/editor_commands.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using sy_bench::edit_control_of;
using sy_bench::seconds_now;

constexpr double PAUSE_SECONDS = 2.0;  // the editor's pause before a copy (editor_recovery.cpp)
constexpr DWORD KEY_GAP_MS = 30;

std::wstring copies_folder() {
  wchar_t* path = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path))) folder = path;
  CoTaskMemFree(path);
  return folder + L"\\朔云中文\\未存盘的修改";
}

// The newest write time of a text copy in the folder, 0 when there is none.
uint64_t newest_copy(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*.text").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  uint64_t newest = 0;
  do {
    newest = std::max(newest, uint64_t(found.ftLastWriteTime.dwHighDateTime) << 32 | found.ftLastWriteTime.dwLowDateTime);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return newest;
}

double timed_send(HWND window, UINT message, WPARAM wparam) {
  const double start = seconds_now();
  SendMessageW(window, message, wparam, 1);
  return (seconds_now() - start) * 1000;
}

void sleep_until(double when) {
  const double left = when - seconds_now();
  if (left > 0) Sleep(DWORD(left * 1000));
}

struct figures {
  double median = 0, worst = 0;
};
figures of(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return {};
  return {ms[ms.size() / 2], ms.back()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: recovery_typing_bench <edit.exe> <work dir> <MB> [rounds]\n");
    return 2;
  }
  const std::string program = argv[1];
  const std::string dir = std::string(argv[2]) + "\\" + argv[3] + "mb-recovery";
  const size_t megabytes = size_t(std::atoi(argv[3]));
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 3;
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string file = dir + "\\shuoyun.usr";
  const std::string table = sy_bench::code_table(megabytes << 20);
  if (!sy_bench::write_whole(file, table)) return 1;
  const size_t length = size_t(MultiByteToWideChar(936, 0, table.data(), int(table.size()), nullptr, 0));

  PROCESS_INFORMATION process{};
  const double start = seconds_now();
  if (!sy_bench::start_program(program, "\"" + file + "\"", process)) return 1;
  HWND edit = nullptr;
  for (;;) {
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) return 1;
    edit = edit_control_of(process.dwProcessId);
    DWORD_PTR shown = 0;
    if (edit && SendMessageTimeoutW(edit, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 1000, &shown) && shown == length) break;
    Sleep(100);
  }
  std::printf("%zu MB table (%zu characters) shown after %.1f s\n", megabytes, length, seconds_now() - start);

  // No copy: steady typing never leaves the pause that writes one.
  std::vector<double> plain;
  for (int i = 0; i < 100; ++i) {
    plain.push_back(timed_send(edit, WM_CHAR, 'x'));
    Sleep(KEY_GAP_MS);
  }

  const std::wstring folder = copies_folder();
  std::vector<double> during, probes;
  for (int round = 0; round < rounds; ++round) {
    const uint64_t before = newest_copy(folder);
    timed_send(edit, WM_CHAR, 'y');
    // The pause starts when the character is in: on a large table that is
    // well after the key was sent.
    const double typed = seconds_now();
    sleep_until(typed + PAUSE_SECONDS - 0.05);
    // Probes do not change the text, so they do not restart the pause.
    double away = 0;
    while (seconds_now() < typed + PAUSE_SECONDS + 0.3) {
      probes.push_back(timed_send(edit, WM_NULL, 0));
      away = std::max(away, probes.back());
      Sleep(2);
    }
    const double copy_started = seconds_now();
    int keys = 0;
    while (newest_copy(folder) == before && seconds_now() - copy_started < 120) {
      during.push_back(timed_send(edit, WM_CHAR, 'z'));
      ++keys;
      Sleep(KEY_GAP_MS);
    }
    std::printf("round %d: window thread away %.1f ms, copy on disk %.2f s after the pause ended, %d keystrokes meanwhile\n",
                round + 1, away, seconds_now() - typed - PAUSE_SECONDS, keys);
  }

  const figures a = of(plain), b = of(during), p = of(probes);
  std::printf("keystroke to character, no copy:         median %7.2f ms, worst %7.2f ms (%zu keys)\n", a.median,
              a.worst, plain.size());
  std::printf("keystroke to character, copy being written: median %7.2f ms, worst %7.2f ms (%zu keys)\n", b.median,
              b.worst, during.size());
  std::printf("window thread away when the pause ends (taking the text): worst %7.2f ms\n", p.worst);

  // 放弃退出, confirmed: the copies go.
  PostMessageW(GetAncestor(edit, GA_ROOT), WM_COMMAND, MAKEWPARAM(sy::DISCARD_AND_EXIT_COMMAND, 0), 0);
  for (int i = 0; i < 200 && WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0; ++i) {
    HWND box = FindWindowW(L"#32770", L"信息");
    if (box) PostMessageW(GetDlgItem(box, IDYES), BM_CLICK, 0, 0);
    Sleep(50);
  }
  if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  DeleteFileA(file.c_str());
  return 0;
}
