#include "common/win/ini_file.h"

#include "common/win/disk/update.h"
#include "common/win/gbk_text.h"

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

ini_document ini_from_bytes(std::string bytes) { return ini_document::from_bytes(std::move(bytes), &GBK); }

ini_load_result repair_then_load_ini(const std::wstring& path, const kept_copy_teller& tell) {
  ini_load_result result;
  if (path.empty()) return result;
  // Others may keep the file open, the input method above all; reading must
  // never stand in their way.
  file_read read = repair_then_read(path, read_sharing::others_read_write, tell);
  if (read.error == ERROR_FILE_NOT_FOUND || read.error == ERROR_PATH_NOT_FOUND) return result;
  result.error = read.error;
  if (result.error == 0) result.document = ini_from_bytes(std::move(read.bytes));
  return result;
}

}  // namespace sy
