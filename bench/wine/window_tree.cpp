#include "bench/wine/window_tree.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>

namespace sy_bench {

namespace {

std::wstring class_of(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

// From another process GetWindowText reads the text a window was made
// with, which for an edit control is not what it holds: its own text comes
// by WM_GETTEXT, which the system carries across. An edit's text costs at
// start-up (the control lays it out as it is set), so the replica makes its
// edits with it.
std::wstring text_of(HWND window, const std::wstring& class_name) {
  if (lstrcmpiW(class_name.c_str(), WC_EDITW)) {
    std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(window, &text[0], int(text.size()))));
    return text;
  }
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 5000, &length)) return {};
  std::wstring text(size_t(length) + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, WPARAM(text.size()), LPARAM(&text[0]), SMTO_NORMAL, 5000, &copied)) {
    return {};
  }
  text.resize(size_t(copied));
  return text;
}

// A drop-down list's items cross the process boundary by themselves; a tab
// control's do not (their record holds a pointer), and their count is what
// matters for the time: each tab gets the four hanzi of a typical caption.
std::vector<std::wstring> items_of(HWND window, const std::wstring& class_name) {
  std::vector<std::wstring> items;
  if (!lstrcmpiW(class_name.c_str(), WC_COMBOBOXW)) {
    const LRESULT count = SendMessageW(window, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      const LRESULT length = SendMessageW(window, CB_GETLBTEXTLEN, WPARAM(i), 0);
      std::wstring item(length > 0 ? size_t(length) + 1 : 1, L'\0');
      const LRESULT copied = length > 0 ? SendMessageW(window, CB_GETLBTEXT, WPARAM(i), LPARAM(&item[0])) : 0;
      item.resize(copied > 0 ? size_t(copied) : 0);
      items.push_back(item);
    }
  } else if (!lstrcmpiW(class_name.c_str(), WC_TABCONTROLW)) {
    const LRESULT count = SendMessageW(window, TCM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) items.push_back(L"\x7cfb\x7edf\x8bbe\x7f6e");  // 系统设置
  }
  return items;
}

void add(std::vector<tree_window>& tree, HWND window, int parent) {
  tree_window w;
  w.parent = parent;
  w.class_name = class_of(window);
  w.style = DWORD(GetWindowLongPtrW(window, GWL_STYLE));
  w.ex_style = DWORD(GetWindowLongPtrW(window, GWL_EXSTYLE));
  GetWindowRect(window, &w.rect);
  if (parent >= 0 && (w.style & WS_CHILD)) MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&w.rect), 2);
  w.text = text_of(window, w.class_name);
  w.items = items_of(window, w.class_name);
  tree.push_back(w);
}

// Children follow each other from the top of the Z order down, which is the
// order they were made in.
void add_descendants(std::vector<tree_window>& tree, HWND window, int index) {
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    add(tree, child, index);
    add_descendants(tree, child, int(tree.size()) - 1);
  }
}

std::wstring wide(const std::string& bytes) {
  std::wstring text(bytes.size(), L'\0');
  text.resize(size_t(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), &text[0], int(text.size()))));
  return text;
}

// Fields are separated by tabs, windows by line ends: neither may occur in
// a field.
std::string field(const std::wstring& text) {
  std::string bytes = narrow(text, CP_UTF8);
  for (char& c : bytes) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return bytes;
}

std::vector<std::string> split(const std::string& line, char separator) {
  std::vector<std::string> parts(1);
  for (char c : line) {
    if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

}  // namespace

std::vector<tree_window> capture_window_tree(HWND top) {
  std::vector<tree_window> tree;
  add(tree, top, -1);
  add_descendants(tree, top, 0);
  struct owned {
    HWND top;
    std::vector<HWND> windows;
  } search{top, {}};
  EnumThreadWindows(
      GetWindowThreadProcessId(top, nullptr),
      [](HWND window, LPARAM data) CALLBACK -> BOOL {
        auto* s = reinterpret_cast<owned*>(data);
        if (window != s->top && GetWindow(window, GW_OWNER) == s->top) s->windows.push_back(window);
        return TRUE;
      },
      LPARAM(&search));
  for (HWND window : search.windows) add(tree, window, 0);
  return tree;
}

bool write_window_tree(const std::wstring& path, const std::vector<tree_window>& tree) {
  std::string text;
  for (const tree_window& w : tree) {
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "%d\t%lx\t%lx\t%ld\t%ld\t%ld\t%ld", w.parent, w.style, w.ex_style,
                  w.rect.left, w.rect.top, w.rect.right, w.rect.bottom);
    text += numbers;
    text += '\t' + field(w.class_name) + '\t' + field(w.text);
    for (const std::wstring& item : w.items) text += '\t' + field(item);
    text += '\n';
  }
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

std::vector<tree_window> read_window_tree(const std::wstring& path) {
  std::vector<tree_window> tree;
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (!file) return tree;
  std::string text;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
  std::fclose(file);
  for (const std::string& line : split(text, '\n')) {
    const std::vector<std::string> parts = split(line, '\t');
    if (parts.size() < 9) continue;
    tree_window w;
    w.parent = std::atoi(parts[0].c_str());
    w.style = DWORD(std::strtoul(parts[1].c_str(), nullptr, 16));
    w.ex_style = DWORD(std::strtoul(parts[2].c_str(), nullptr, 16));
    w.rect = {std::atol(parts[3].c_str()), std::atol(parts[4].c_str()), std::atol(parts[5].c_str()),
              std::atol(parts[6].c_str())};
    w.class_name = wide(parts[7]);
    w.text = wide(parts[8]);
    for (size_t i = 9; i < parts.size(); ++i) w.items.push_back(wide(parts[i]));
    tree.push_back(w);
  }
  return tree;
}

std::string narrow(const std::wstring& text, UINT code_page) {
  std::string bytes(text.size() * 4, '\0');
  bytes.resize(size_t(WideCharToMultiByte(code_page, 0, text.data(), int(text.size()), &bytes[0], int(bytes.size()),
                                          nullptr, nullptr)));
  return bytes;
}

}  // namespace sy_bench
