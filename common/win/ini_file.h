#pragma once
// The settings file on disk: read whole into an ini_document, written back
// whole in one crash-safe step. A file in UTF-8 or UTF-16 (with its
// byte-order mark) is read and written in its own encoding, its names and
// values converted from and to GBK with code page 936.

#include "common/ini_document.h"
#include "common/win/safe_save.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace sy {

struct ini_load_result {
  ini_document document;
  DWORD error = 0;  // 0, or why an existing file could not be read
};

// The file as it is (the caller has settled what a killed save left, with
// tell_about_kept_copies). A missing file, a missing directory or the empty
// path (no installation directory) give an empty document and error 0: every
// key then reads as its default, and the first save creates the file. A file
// that exists but cannot be read gives an empty document with the error; it
// must not be saved over, or the settings in it would be lost.
ini_load_result read_ini_file(const std::wstring& path);

// Writes the document's bytes as the whole file, but only while the file
// still holds `expected` (the bytes that read_ini_file read, empty for a
// missing file), compared under the handle
// that writes (save_file_if_unchanged). When another program changed the file
// since, nothing is written and `changed` is set: load it again and redo the
// changes on what it holds now. A killed save's kept copy is told through `tell`.
DWORD save_ini_file_if_unchanged(const std::wstring& path, const ini_document& document, std::string_view expected,
                                 bool& changed, const kept_copy_teller& tell = {});

}  // namespace sy
