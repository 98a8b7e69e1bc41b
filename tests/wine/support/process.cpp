#include "tests/wine/support/process.h"

#include "common/win/disk/update.h"
#include "common/win/gbk_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace sy_test {

std::string bin_dir() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::string path = sy::gbk_from_wide(self);
  return path.substr(0, path.find_last_of('\\') + 1);
}

namespace {

std::wstring environment_variable(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
  return length < MAX_PATH ? std::wstring(value, length) : std::wstring();
}

// The first line of a UTF-8 text file, or nothing when it cannot be read.
std::wstring first_line_of(const std::wstring& path) {
  std::string bytes = sy::read_as_is(path).bytes;
  bytes.resize(std::min(bytes.size(), bytes.find_first_of("\r\n")));
  std::wstring line(bytes.size(), L'\0');
  line.resize(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), &line[0], int(line.size())));
  return line;
}

}  // namespace

std::string program_dir() {
  std::wstring dir = environment_variable(L"SY_PROGRAM_DIR");
  if (dir.empty()) {
    const std::wstring named_in = environment_variable(L"SY_PROGRAM_DIR_FILE");
    if (!named_in.empty()) dir = first_line_of(named_in);
  }
  if (dir.empty()) return bin_dir();
  std::string path = sy::gbk_from_wide(dir);
  if (path.back() != '\\') path += '\\';
  return path;
}

child_process::child_process(const std::string& program, const std::string& arguments, const std::string& work_dir) {
  std::string command_line = "\"" + program + "\"";
  if (!arguments.empty()) command_line += " " + arguments;
  const std::wstring wide_program = sy::wide_from_gbk(program);
  const std::wstring wide_work_dir = sy::wide_from_gbk(work_dir);
  // Wine's own start of a new process now and then fails before any of the
  // program runs: the new process ends without an exit code of its own,
  // which CreateProcess reports as ERROR_INTERNAL_ERROR. That says nothing
  // of the program under test, so such a start is made again.
  constexpr int STARTS = 3;
  for (int start = 1;; ++start) {
    std::wstring wide_command_line = sy::wide_from_gbk(command_line);  // CreateProcessW may write to it
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (CreateProcessW(wide_program.c_str(), &wide_command_line[0], nullptr, nullptr, FALSE, 0, nullptr,
                       work_dir.empty() ? nullptr : wide_work_dir.c_str(), &startup, &info_)) {
      return;
    }
    const DWORD error = GetLastError();
    info_ = PROCESS_INFORMATION{};
    if (error == ERROR_INTERNAL_ERROR && start < STARTS) {
      std::fprintf(stderr, "note: the system could not start %s (error %lu); starting it again\n", program.c_str(),
                   static_cast<unsigned long>(error));
      continue;
    }
    ADD_FAILURE() << "cannot start " << program << ": error " << error;
    return;
  }
}

bool child_process::running() const {
  return info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

bool child_process::wait_for_exit(DWORD timeout_ms) {
  if (!info_.hProcess || WaitForSingleObject(info_.hProcess, timeout_ms) != WAIT_OBJECT_0) return false;
  GetExitCodeProcess(info_.hProcess, &exit_code_);
  return true;
}

DWORD child_process::end(UINT code) {
  if (!info_.hProcess) return exit_code_;
  if (running()) {
    TerminateProcess(info_.hProcess, code);
    WaitForSingleObject(info_.hProcess, 10000);
  }
  GetExitCodeProcess(info_.hProcess, &exit_code_);
  CloseHandle(info_.hThread);
  CloseHandle(info_.hProcess);
  info_ = PROCESS_INFORMATION{};
  return exit_code_;
}

}  // namespace sy_test
