#pragma once
// The settings file on disk, read whole into an ini_document. A file in
// UTF-8 or UTF-16 (with its byte-order mark) is read and written in its own
// encoding, its names and values converted from and to GBK with code page
// 936. Saving goes through update_file (common/win/disk/update.h), which
// writes the document's bytes.

#include "common/ini_document.h"
#include "common/win/disk/repair.h"

#include <windows.h>

#include <string>

namespace sy {

struct ini_load_result {
  ini_document document;
  DWORD error = 0;  // 0, or why an existing file could not be read
};

// The document in a file's bytes.
ini_document ini_from_bytes(std::string bytes);

// Repairs what a killed save left (repair_killed_save, telling through
// `tell`), then reads the file; others may read and write it meanwhile. A
// missing file, a missing directory or the empty path (no installation
// directory) give an empty document and error 0: every key then reads as
// its default, and the first save creates the file. A file that exists but
// cannot be read gives an empty document with the error; it must not be
// saved over, or the settings in it would be lost.
ini_load_result repair_then_load_ini(const std::wstring& path, const kept_copy_teller& tell = {});

}  // namespace sy
