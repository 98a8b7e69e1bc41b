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
// (instance_keys_for_directory, instance_keys_for_file). A thing may have
// several keys: a second start that meets any of them has met the first.

#include <windows.h>

#include <string>
#include <vector>

namespace sy {

// The key of an installation directory: its canonical path (file_identity.h),
// so that every spelling of it is one key.
std::vector<std::wstring> instance_keys_for_directory(const std::wstring& directory);

// The keys of a file: its canonical path, which a file replaced by another
// program's rename keeps, and its identity, which every link to it shares.
std::vector<std::wstring> instance_keys_for_file(const std::wstring& path);

class single_instance {
 public:
  single_instance() = default;
  ~single_instance();
  single_instance(const single_instance&) = delete;
  single_instance& operator=(const single_instance&) = delete;

  // `program` names the kind ("shuoyun.opt.98", "edit"), `keys` what it edits.
  // False when another window of that kind is open with any of these keys:
  // it (or the box it shows) has been brought to the front, and this
  // process should end with 0. True otherwise; then this process holds the
  // claim on every key. Waits while the other is still starting (it has its
  // mutex, not yet its window), or until it has ended.
  bool claim(const std::wstring& program, const std::vector<std::wstring>& keys);

  // Marks the window by which a later start finds this one; call it right
  // after the window is created, before any box. Unmark it before the
  // window goes.
  void mark(HWND window);
  void unmark();

 private:
  std::vector<HANDLE> mutexes_;      // held, one per key
  std::vector<std::wstring> names_;  // of the mutexes and the window's properties
  HWND marked_ = nullptr;
};

}  // namespace sy
