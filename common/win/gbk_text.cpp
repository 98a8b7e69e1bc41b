/*
 * Converts with code page 936 in two passes: the first call to the Windows converter measures the
 * result, and the second fills a buffer of exactly that size.
 */
#include "common/win/gbk_text.h"

#include <windows.h>

#include <climits>

namespace sy {

std::wstring wide_from_gbk(std::string_view gbk) {
  // Empty input, or input longer than an int can count, gives empty text, because the converter
  // takes an int length.
  if (gbk.empty() || gbk.size() > size_t(INT_MAX)) return {};
  const int length = int(gbk.size());
  const int needed = MultiByteToWideChar(GBK_CODE_PAGE, 0, gbk.data(), length, nullptr, 0);
  std::wstring wide(size_t(needed > 0 ? needed : 0), L'\0');
  if (needed > 0) MultiByteToWideChar(GBK_CODE_PAGE, 0, gbk.data(), length, wide.data(), needed);
  return wide;
}

std::string gbk_from_wide(std::wstring_view wide, bool* exact) {
  if (exact) *exact = true;
  if (wide.empty() || wide.size() > size_t(INT_MAX)) return {};
  const int length = int(wide.size());
  // No best fit: a character GBK lacks must not turn into a look-alike that
  // names another file or key.
  const int needed =
      WideCharToMultiByte(GBK_CODE_PAGE, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string gbk(size_t(needed > 0 ? needed : 0), '\0');
  BOOL used_default = FALSE;
  if (needed > 0) {
    WideCharToMultiByte(GBK_CODE_PAGE, WC_NO_BEST_FIT_CHARS, wide.data(), length, gbk.data(), needed, nullptr,
                        &used_default);
  }
  // used_default is set when some character had no GBK form and the default character was written
  // instead.
  if (exact && used_default) *exact = false;
  return gbk;
}

}  // namespace sy
