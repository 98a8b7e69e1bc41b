#include "ui/colour_dialog.h"

#include <commdlg.h>

#include <string>

namespace sy {

namespace {

// The colour dialog's library is loaded the first time the dialog opens, not
// with the program: with it come the shell's and the printing system's
// libraries, which would cost every start of the settings dialog (under Wine
// most of a bare window's start) for a dialog that most runs never open.
// Taken from the system directory by its full path, never from elsewhere.
using choose_colour_function = BOOL(WINAPI*)(CHOOSECOLORW*);

choose_colour_function choose_colour() {
  static const choose_colour_function function = []() -> choose_colour_function {
    wchar_t system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    const HMODULE library = LoadLibraryW((std::wstring(system, length) + L"\\comdlg32.dll").c_str());
    if (!library) return nullptr;
    return reinterpret_cast<choose_colour_function>(reinterpret_cast<void*>(GetProcAddress(library, "ChooseColorW")));
  }();
  return function;
}

}  // namespace

std::optional<colour_ref> colour_dialog::choose(colour_ref initial) {
  const choose_colour_function choose_colour_now = choose_colour();
  if (!choose_colour_now) return std::nullopt;
  CHOOSECOLORW choice{};
  choice.lStructSize = sizeof choice;
  choice.hwndOwner = owner_;
  choice.rgbResult = initial;
  choice.lpCustColors = custom_colours_.data();
  choice.Flags = CC_RGBINIT | CC_FULLOPEN;
  if (!choose_colour_now(&choice)) return std::nullopt;
  return colour_ref(choice.rgbResult & 0xFFFFFF);
}

}  // namespace sy
