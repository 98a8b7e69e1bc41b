// Opens the same GBK code tables in edit.exe and in its floor, a bare
// window whose one EDIT control is given the same text (editor_floor_window:
// what any editor on that control pays), one program at a time, and
// measures:
//   - the time from starting the program until its edit control holds the
//     whole text and has painted it;
//   - the program's peak working set at that moment;
//   - for edit.exe, the time of "存盘退出" until the file is written and
//     closed, which is when this program's stand-in input-method window gets
//     the reload message, and until the process has ended; beside it the
//     floor: encoding the same UTF-16 text to GBK and writing it with a plain
//     WriteFile, in this process.
// Each size is run in several rounds (seven up to 10 MB, one above: the
// 50 MB table takes minutes under Wine), the floor and the editor in each,
// in turns first. A time shown is the best of the rounds, since other work
// on the machine only ever adds to it, memory the median; a ratio is the
// median of each round's own ratio, so that a slow moment of the machine
// weighs on both sides of it.
// Usage: editor_bench_driver <edit.exe> <editor_floor_window.exe> <work dir> <MB>...
// The tables are generated as <work dir>\<MB>mb\shuoyun.usr when missing.
#include "bench/wine/bench_tables.h"
#include "editor/editor_commands.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using sy_bench::code_table;
using sy_bench::edit_control_of;
using sy_bench::seconds_now;
using sy_bench::write_whole;

constexpr DWORD OPEN_TIME_LIMIT_MS = 15 * 60 * 1000;  // the 50 MB table takes minutes under Wine
constexpr UINT RELOAD_MESSAGE = 1124;
double g_reloaded_at = 0;  // when the stand-in input method was last told to reload

std::string read_whole(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  std::string bytes(GetFileSize(file, nullptr), '\0');
  DWORD read = 0;
  ReadFile(file, &bytes[0], DWORD(bytes.size()), &read, nullptr);
  CloseHandle(file);
  bytes.resize(read);
  return bytes;
}

std::wstring decode_936(const std::string& bytes) {
  std::wstring text(bytes.size(), L'\0');
  text.resize(size_t(MultiByteToWideChar(936, 0, bytes.data(), int(bytes.size()), &text[0], int(text.size()))));
  return text;
}

struct open_result {
  bool shown = false;
  double seconds = 0;
  double peak_mb = 0;
};

// Starts `program file` and waits until its edit control reports the whole
// text and has painted. The process is left running for the caller.
open_result open_in(const std::string& program, const std::string& file, size_t expected_length,
                    PROCESS_INFORMATION& process) {
  open_result result;
  const double start = seconds_now();
  if (!sy_bench::start_program(program, file, process)) return result;
  while (seconds_now() - start < OPEN_TIME_LIMIT_MS / 1000.0) {
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) break;
    HWND edit = edit_control_of(process.dwProcessId);
    DWORD_PTR length = 0;
    // The answer comes when the program is back in its message loop, that
    // is after the control has laid out the text it was given.
    if (edit && SendMessageTimeoutW(edit, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 1000, &length) &&
        length == expected_length) {
      RedrawWindow(GetAncestor(edit, GA_ROOT), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
      result.seconds = seconds_now() - start;
      result.shown = true;
      break;
    }
    Sleep(edit ? 0 : 2);
  }
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  if (GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory)) {
    result.peak_mb = double(memory.PeakWorkingSetSize) / (1 << 20);
  }
  return result;
}

void end_process(PROCESS_INFORMATION& process) {
  if (!process.hProcess) return;
  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, 60000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  process = PROCESS_INFORMATION{};
}

HWND main_window_of(HWND edit) { return GetAncestor(edit, GA_ROOT); }

LRESULT CALLBACK input_method_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == RELOAD_MESSAGE) {
    g_reloaded_at = seconds_now();
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

// A window of the input method's class, so that the editor tells us when the
// file is saved.
HWND create_input_method_window() {
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = input_method_procedure;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = "SYCLASS_UI";
  RegisterClassA(&window_class);
  return CreateWindowExA(0, "SYCLASS_UI", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

// Waits for the process while this thread's windows answer their messages.
bool wait_pumping(HANDLE process, DWORD timeout_ms) {
  const double end = seconds_now() + timeout_ms / 1000.0;
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    const double left = end - seconds_now();
    if (left <= 0) return false;
    if (MsgWaitForMultipleObjects(1, &process, FALSE, DWORD(left * 1000), QS_ALLINPUT) == WAIT_OBJECT_0) return true;
  }
}

struct save_result {
  double written = -1;  // until the input method was told, that is the file was written and closed
  double ended = -1;    // until the process had ended
};

// "存盘退出" on the running editor.
save_result save_in_editor(PROCESS_INFORMATION& process) {
  save_result result;
  HWND edit = edit_control_of(process.dwProcessId);
  if (!edit) return result;
  g_reloaded_at = 0;
  const double start = seconds_now();
  PostMessageA(main_window_of(edit), WM_COMMAND, MAKEWPARAM(sy::SAVE_AND_EXIT_COMMAND, 0), 0);
  if (!wait_pumping(process.hProcess, OPEN_TIME_LIMIT_MS)) return result;
  const double ended = seconds_now() - start;
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  process = PROCESS_INFORMATION{};
  if (code == 0 && g_reloaded_at > 0) {
    result.written = g_reloaded_at - start;
    result.ended = ended;
  }
  return result;
}

// What a plain program needs to write the same text: encode it to GBK with
// the system's converter and write it to a new file in one call.
double save_floor(const std::wstring& text, const std::string& path) {
  const double start = seconds_now();
  std::string bytes(text.size() * 2, '\0');
  bytes.resize(size_t(WideCharToMultiByte(936, 0, text.data(), int(text.size()), &bytes[0], int(bytes.size()),
                                          nullptr, nullptr)));
  const bool ok = write_whole(path, bytes);
  const double seconds = seconds_now() - start;
  DeleteFileA(path.c_str());
  return ok ? seconds : -1;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

double best(const std::vector<double>& values) {
  return values.empty() ? -1 : *std::min_element(values.begin(), values.end());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s <edit.exe> <editor_floor_window.exe> <work dir> <MB>...\n", argv[0]);
    return 2;
  }
  const std::string editor = argv[1], floor_window = argv[2], dir = argv[3];
  if (!create_input_method_window()) {
    std::fprintf(stderr, "cannot create the stand-in input-method window\n");
    return 1;
  }
  std::printf("%5s %4s | %8s %8s %5s %7s | %8s %8s %5s %8s | %8s %8s %5s\n", "MB", "runs", "floor s", "edit s",
              "ratio", "edit s/MB", "save s", "floor s", "ratio", "exit s", "floor MB", "edit MB", "ratio");
  std::fflush(stdout);
  int failures = 0;
  for (int i = 4; i < argc; ++i) {
    const int mb = std::atoi(argv[i]);
    const int runs = mb <= 10 ? 7 : 1;
    const std::string table_dir = dir + "\\" + std::to_string(mb) + "mb";
    const std::string file = table_dir + "\\shuoyun.usr";
    CreateDirectoryA(table_dir.c_str(), nullptr);
    std::string bytes = read_whole(file);
    if (bytes.empty()) {
      bytes = code_table(size_t(mb) << 20);
      if (!write_whole(file, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        return 1;
      }
    }
    const std::wstring text = decode_936(bytes);
    bytes.clear();
    bytes.shrink_to_fit();

    std::vector<double> floor_open, editor_open, open_ratio, saved, ended, save_floors, floor_peak, editor_peak,
        peak_ratio;
    bool ok = true;
    for (int run = 0; run < runs && ok; ++run) {
      PROCESS_INFORMATION process{};
      open_result by_floor, by_editor;
      save_result save;
      // In turns first: what one program leaves behind (caches filled, the
      // servers' teardown) counts against each equally often.
      for (int turn = 0; turn < 2; ++turn) {
        if ((turn == 0) == (run % 2 == 0)) {
          by_floor = open_in(floor_window, "\"" + file + "\"", text.size(), process);
          end_process(process);
        } else {
          by_editor = open_in(editor, "\"" + file + "\"", text.size(), process);
          save = by_editor.shown ? save_in_editor(process) : save_result{};
          end_process(process);
        }
      }
      for (int k = 0; k < 3; ++k) save_floors.push_back(save_floor(text, table_dir + "\\floor.out"));
      ok = by_floor.shown && by_editor.shown && save.written > 0 && read_whole(file).size() > 0;
      floor_open.push_back(by_floor.seconds);
      editor_open.push_back(by_editor.seconds);
      open_ratio.push_back(by_floor.seconds > 0 ? by_editor.seconds / by_floor.seconds : 0);
      floor_peak.push_back(by_floor.peak_mb);
      editor_peak.push_back(by_editor.peak_mb);
      peak_ratio.push_back(by_floor.peak_mb > 0 ? by_editor.peak_mb / by_floor.peak_mb : 0);
      saved.push_back(save.written);
      ended.push_back(save.ended);
    }
    failures += !ok;
    const double fo = best(floor_open), ed = best(editor_open), sv = best(saved), fl = best(save_floors);
    std::printf("%5d %4d | %8.3f %8.3f %5.2f %7.3f | %8.3f %8.3f %5.2f %8.3f | %8.1f %8.1f %5.2f%s\n", mb, runs, fo,
                ed, median(open_ratio), ed / mb, sv, fl, fl > 0 ? sv / fl : 0, best(ended), median(floor_peak),
                median(editor_peak), median(peak_ratio), ok ? "" : "   (failed)");
    std::fflush(stdout);
  }
  return failures ? 1 : 0;
}
