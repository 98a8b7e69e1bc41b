#pragma once
// One settings dialog per installation directory and variant. Two dialogs on
// one shuoyun.ini would each show what the other is about to change; a
// second start instead brings the open dialog to the front and ends.
//
// The first dialog holds a named mutex for the life of its process and marks
// its window with a property; both names come from a fingerprint of the
// installation directory (full, long, upper-case, no final backslash) and
// the variant.

#include <windows.h>

#include <string>

namespace sy {

class dialog_instance {
 public:
  dialog_instance() = default;
  ~dialog_instance();
  dialog_instance(const dialog_instance&) = delete;
  dialog_instance& operator=(const dialog_instance&) = delete;

  // False when another dialog for the command line's directory and variant
  // is open; it has been brought to the front, and this process should end.
  // True otherwise (also when the registry names no directory: the dialog
  // then closes by itself). Waits while the other dialog is still starting,
  // or until it has ended.
  bool claim(const std::wstring& command_line);

  // Marks the window by which a later start finds this dialog; unmark it
  // before the window goes.
  void mark(HWND window);
  void unmark();

 private:
  HANDLE mutex_ = nullptr;
  std::wstring property_;
  HWND marked_ = nullptr;
};

}  // namespace sy
