// A program that saves a file with the programs' own save routine and ends
// itself in the middle of its Nth write: that write puts down half of its
// bytes, and the process is gone. A test steps N from 1 until the save is
// cut where it wants it, as a crash or a kill would cut it, but at a place
// it chose rather than one a timer happened to hit.
// Usage: sy_dying_save_driver <path> <N> <bytes of new content>
// Exit code: the save's result when it ended before its Nth write, else 3.
#include "common/command_line.h"
#include "common/win/safe_save.h"

#include <windows.h>

#include <cwchar>
#include <string>

namespace {

using write_file_function = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
write_file_function real_write_file = nullptr;
long writes_left = 0;

BOOL WINAPI dying_write_file(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  if (--writes_left > 0) return real_write_file(file, data, size, written, overlapped);
  DWORD half = 0;
  real_write_file(file, data, size / 2, &half, overlapped);
  TerminateProcess(GetCurrentProcess(), 3);
  return FALSE;
}

// Points this program's import of kernel32's WriteFile at dying_write_file:
// every write of the save routine linked into it goes through that slot.
bool hook_write_file() {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); module->Name; ++module) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + module->Name), "kernel32.dll") != 0 || !module->OriginalFirstThunk)
      continue;
    auto* name = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
    auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
    for (; name->u1.AddressOfData; ++name, ++slot) {
      if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) continue;
      const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData);
      if (lstrcmpA(reinterpret_cast<const char*>(by_name->Name), "WriteFile") != 0) continue;
      DWORD protection = 0;
      if (!VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &protection)) return false;
      real_write_file = reinterpret_cast<write_file_function>(slot->u1.Function);
      slot->u1.Function = reinterpret_cast<ULONG_PTR>(&dying_write_file);
      VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection, &protection);
      return true;
    }
  }
  return false;
}

}  // namespace

int main() {
  // The path as UTF-16, whatever the system's code page.
  const wchar_t* command_line = GetCommandLineW();
  const std::wstring path = sy::command_line_argument(command_line, 1);
  writes_left = std::wcstol(sy::command_line_argument(command_line, 2).c_str(), nullptr, 10);
  const unsigned long size = std::wcstoul(sy::command_line_argument(command_line, 3).c_str(), nullptr, 10);
  if (path.empty() || writes_left <= 0) return 87;
  std::string content = "[状态栏]\r\n皮肤名称=new.ini\r\n";
  for (int line = 0; content.size() < size; ++line)
    content += "新内容第" + std::to_string(line) + "行=" + std::string(40, char('a' + line % 26)) + "\r\n";
  if (!hook_write_file()) return 126;
  return static_cast<int>(sy::save_file_safely(path, content));
}
