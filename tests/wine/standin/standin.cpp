// sy_input_method_standin.exe [--hang | --stall <ms>] <log-file> [<watched-file>]
//
// Plays the running input method: creates a hidden top-level window of class
// "SYCLASS_UI" and writes to <log-file> (created anew):
//   ready <window handle in decimal>        once the window exists
//   1124 <wParam> <lParam>[ <state>]        for every reload message
// Each line ends in CR LF and is on disk before the message returns, so a
// sender that has come back from SendMessage finds its line in the log.
// With <watched-file>, <state> tells what the input method would find when it
// reads that file now: its size in bytes, or "error <code>" when it cannot be
// opened while denying other writers (a sender still writing to it).
// WM_CLOSE ends the program with exit code 0.
// With --hang it plays an input method that has stopped answering: it logs
// the first reload message and then never returns from it nor handles
// anything else; only termination ends it.
// With --stall <ms> it stops answering for <ms> milliseconds at every reload
// message, after logging it, and then takes messages again: a code that a
// sender still sends after giving up on the first reaches the log once the
// stall ends, so that a test can tell a sender that stopped from one that
// went on.
#include "common/command_line.h"
#include "common/reload.h"
#include "common/win/gbk_text.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

HANDLE g_log = INVALID_HANDLE_VALUE;
std::wstring g_watched_file;
bool g_hang = false;
DWORD g_stall_ms = 0;

void log_line(const std::string& line) {
  const std::string text = line + "\r\n";
  DWORD written = 0;
  WriteFile(g_log, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  FlushFileBuffers(g_log);
}

std::string watched_file_state() {
  const HANDLE file =
      CreateFileW(g_watched_file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "error " + std::to_string(GetLastError());
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  CloseHandle(file);
  return std::to_string(size.QuadPart);
}

LRESULT CALLBACK standin_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case sy::RELOAD_MESSAGE: {
      std::string line = std::to_string(message) + " " + std::to_string(wparam) + " " + std::to_string(lparam);
      if (!g_watched_file.empty()) line += " " + watched_file_state();
      log_line(line);
      if (g_hang) Sleep(INFINITE);
      if (g_stall_ms) Sleep(g_stall_ms);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // Paths in Chinese directories must work on every code page.
  const wchar_t* command_line = GetCommandLineW();
  size_t argument = 1;
  const std::wstring mode = sy::command_line_argument(command_line, argument);
  if (mode == L"--hang") {
    g_hang = true;
    ++argument;
  } else if (mode == L"--stall") {
    g_stall_ms = DWORD(std::wcstoul(sy::command_line_argument(command_line, argument + 1).c_str(), nullptr, 10));
    if (g_stall_ms == 0) return 2;
    argument += 2;
  }
  const std::wstring log_path = sy::command_line_argument(command_line, argument);
  g_watched_file = sy::command_line_argument(command_line, argument + 1);
  if (log_path.empty()) return 2;
  g_log = CreateFileW(log_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (g_log == INVALID_HANDLE_VALUE) return 3;

  const std::wstring class_name = sy::wide_from_gbk(sy::INPUT_METHOD_WINDOW_CLASS);
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = standin_procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = class_name.c_str();
  if (!RegisterClassW(&window_class)) return 4;
  // Hidden, like the input method's UI window while no text is typed;
  // FindWindow finds hidden top-level windows as well.
  const HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, class_name.c_str(), L"", WS_POPUP, 0, 0, 10, 10,
                                      nullptr, nullptr, instance, nullptr);
  if (!window) return 5;
  log_line("ready " + std::to_string(reinterpret_cast<intptr_t>(window)));

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  CloseHandle(g_log);
  return 0;
}
