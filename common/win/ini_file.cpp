#include "common/win/ini_file.h"

#include "common/win/file_io.h"
#include "common/win/gbk_text.h"
#include "common/win/safe_save.h"

namespace sy {

namespace {

// Code page 936 for the files that come in UTF-8 or UTF-16.
class gbk_converter : public ini_text_converter {
 public:
  std::u16string units_from_gbk(std::string_view gbk) const override {
    const std::wstring wide = wide_from_gbk(gbk);
    return std::u16string(wide.begin(), wide.end());
  }
  std::string gbk_from_units(std::u16string_view units) const override {
    return gbk_from_wide(std::wstring(units.begin(), units.end()));
  }
};

const gbk_converter GBK;

}  // namespace

ini_load_result read_ini_file(const std::wstring& path) {
  ini_load_result result;
  if (path.empty()) return result;
  // Others may keep the file open, the input method above all; reading must
  // never stand in their way.
  const HANDLE file = CreateFileW(file_api_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) result.error = error;
    return result;
  }
  std::string bytes;
  result.error = read_to_end(file, bytes);
  CloseHandle(file);
  if (result.error == 0) result.document = ini_document::from_bytes(std::move(bytes), &GBK);
  return result;
}

DWORD save_ini_file_if_unchanged(const std::wstring& path, const ini_document& document, std::string_view expected,
                                 bool& changed, const kept_copy_teller& tell) {
  return save_file_if_unchanged(path, document.bytes(), expected, changed, nullptr, tell);
}

}  // namespace sy
