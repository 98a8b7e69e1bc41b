#pragma once
// The identifiers that the editor's two menu commands send with WM_COMMAND.
// Scripts and tests that drive the editor from outside choose the commands
// by these numbers.

namespace sy {

inline constexpr unsigned SAVE_AND_EXIT_COMMAND = 1;     // "存盘退出"
inline constexpr unsigned DISCARD_AND_EXIT_COMMAND = 2;  // "放弃退出"

}  // namespace sy

namespace sy {

// The keys' commands, which no menu item shows: Ctrl+F, F3, Shift+F3, Ctrl+A.
inline constexpr unsigned FIND_COMMAND = 0x100;
inline constexpr unsigned FIND_NEXT_COMMAND = 0x101;
inline constexpr unsigned FIND_PREVIOUS_COMMAND = 0x102;
inline constexpr unsigned SELECT_ALL_COMMAND = 0x103;

}  // namespace sy

namespace sy {

// Ctrl+H (the Replace dialog) and Ctrl+G (go to a line), keys only as well.
inline constexpr unsigned REPLACE_COMMAND = 0x104;
inline constexpr unsigned GO_TO_LINE_COMMAND = 0x105;

}  // namespace sy
