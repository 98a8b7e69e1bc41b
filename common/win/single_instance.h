#pragma once
// One program window per thing it edits. Two settings dialogs on one
// shuoyun.ini, or two editors on one table, would each overwrite what the
// other is about to save, and share one set of recovery copies; a second
// start instead brings the open window, or the box it shows, to the front
// and ends.
//
// The first start holds a named mutex for the life of its process and marks
// its main window with a property as soon as the window exists, before it
// can show any box; both names come from a fingerprint of what it edits
// (instance_key_for_directory, instance_key_for_file).

#include <windows.h>

#include <string>

namespace sy {

// The key of an installation directory: its full, long, upper-case path
// without a final backslash, so that every spelling of it is one key.
std::wstring instance_key_for_directory(const std::wstring& directory);

// The key of a file: its volume serial number and file ID when it can be
// opened, so that a link, a short name or another spelling is still the one
// file; otherwise (a file that does not exist) its full, long, upper-case path.
std::wstring instance_key_for_file(const std::wstring& path);

class single_instance {
 public:
  single_instance() = default;
  ~single_instance();
  single_instance(const single_instance&) = delete;
  single_instance& operator=(const single_instance&) = delete;

  // `program` names the kind ("shuoyun.opt.98", "edit"), `key` what it edits.
  // False when another window of that kind and key is open: it (or the box
  // it shows) has been brought to the front, and this process should end
  // with 0. True otherwise; then this process holds the claim. Waits while
  // the other is still starting (it has its mutex, not yet its window), or
  // until it has ended.
  bool claim(const std::wstring& program, const std::wstring& key);

  // Marks the window by which a later start finds this one; call it right
  // after the window is created, before any box. Unmark it before the
  // window goes.
  void mark(HWND window);
  void unmark();

 private:
  HANDLE mutex_ = nullptr;
  std::wstring property_;
  HWND marked_ = nullptr;
};

}  // namespace sy
