# One precompiled header for the Win32 code of both programs.
#
# Every translation unit of the programs' Win32 libraries reads <windows.h>
# and much of the standard library; parsing them was most of each file's
# compile time (with it precompiled, a file of the editor's form takes about
# half the CPU time, a small adapter a quarter). One header, built once with
# the programs' own flags, serves every library and program of that code,
# so that the programs are compiled from the same sources with the same
# flags as before.
#
# The portable core (sy_common, sy_editor_core) is left out: it must build
# without <windows.h>, and a header forced into it would hide a slip. Test
# code has its own precompiled header (cmake/sy_testing.cmake).
#
# sy_product_pch(<target...>): the targets take the shared header. Called
# once every target exists.
function(sy_product_pch)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/sy_product_pch.cpp
       CONTENT "// The programs' precompiled header's own translation unit.\n")
  add_library(sy_product_pch STATIC EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/sy_product_pch.cpp)
  target_include_directories(sy_product_pch PRIVATE ${PROJECT_SOURCE_DIR})
  target_precompile_headers(sy_product_pch PRIVATE
    <windows.h> <commctrl.h> <commdlg.h>
    <algorithm> <array> <cstdint> <cwchar> <functional> <memory> <optional> <stdexcept> <string>
    <string_view> <vector>)
  foreach(target ${ARGN})
    target_precompile_headers(${target} REUSE_FROM sy_product_pch)
  endforeach()
  # What GCC reads back from a precompiled header loses its mark of coming
  # from a system header, so a false -Warray-bounds deep in MinGW's
  # <wchar.h> (wmemcpy inlined into a std::wstring made from an empty
  # literal) shows in these two files, which are built as before so that the
  # build stays free of warnings. The code is the same either way.
  set_source_files_properties(${PROJECT_SOURCE_DIR}/ui/panel.cpp ${PROJECT_SOURCE_DIR}/ui/tab_control.cpp
    DIRECTORY ${PROJECT_SOURCE_DIR}/ui PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
