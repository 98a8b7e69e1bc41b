#include "common/win/registry.h"

#include "common/install_paths.h"
#include "common/win/gbk_text.h"

#include <algorithm>

namespace sy {

registry_key& registry_key::operator=(registry_key&& other) noexcept {
  if (this != &other) {
    if (key_) RegCloseKey(key_);
    key_ = other.key_;
    other.key_ = nullptr;
  }
  return *this;
}

registry_key::~registry_key() {
  if (key_) RegCloseKey(key_);
}

namespace {

// The view this process does not see by default.
constexpr REGSAM OTHER_REGISTRY_VIEW = sizeof(void*) == 8 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;

// The product key in one registry view; `status` says why there is none.
registry_key open_product_key_in(REGSAM view, LONG& status) {
  const std::wstring name = wide_from_gbk(PRODUCT_KEY);
  HKEY key = nullptr;
  status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), 0, KEY_READ | view, &key);
  return registry_key(status == ERROR_SUCCESS ? key : nullptr);
}

// As read_registry_text, but nullopt when the key holds no value of that name.
std::optional<std::wstring> query_registry_text(HKEY key, const wchar_t* value_name) {
  // Room for twice the limit: a text too long for this buffer has more than
  // 259 characters, so more than 259 GBK bytes, and is too long anyway.
  wchar_t data[2 * REGISTRY_BUFFER_SIZE] = {};
  DWORD type = REG_NONE;
  DWORD size = sizeof data;
  const LONG status = RegQueryValueExW(key, value_name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (status != ERROR_SUCCESS) return std::wstring();
  std::wstring text;
  if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
    const wchar_t* begin = data;
    const wchar_t* end = begin + size / sizeof(wchar_t);
    text.assign(begin, std::find(begin, end, L'\0'));
  } else {
    // Other data comes as the bytes stored, which the ANSI reading of a
    // Chinese system took as GBK text.
    if (size > REGISTRY_BUFFER_SIZE) return std::wstring();
    text = wide_from_gbk(registry_text_from_buffer(reinterpret_cast<const char*>(data), size));
  }
  // The limit is the GBK length: the directory is the same text, and fits or
  // does not, on every system.
  if (gbk_from_wide(text).size() + 1 > REGISTRY_BUFFER_SIZE) return std::wstring();
  return text;
}

}  // namespace

registry_key open_product_key() {
  LONG status = ERROR_SUCCESS;
  registry_key key = open_product_key_in(0, status);
  if (!key && status == ERROR_FILE_NOT_FOUND) key = open_product_key_in(OTHER_REGISTRY_VIEW, status);
  return key;
}

std::wstring read_registry_text(HKEY key, const wchar_t* value_name) {
  return query_registry_text(key, value_name).value_or(std::wstring());
}

std::optional<std::wstring> read_install_directory(bool variant_98) {
  const std::wstring value_name = wide_from_gbk(registry_value_name(variant_98));
  LONG status = ERROR_SUCCESS;
  const registry_key own = open_product_key_in(0, status);
  if (own) {
    if (std::optional<std::wstring> text = query_registry_text(own.get(), value_name.c_str())) return text;
  } else if (status != ERROR_FILE_NOT_FOUND) {
    return std::nullopt;  // there but refused to us: another view's copy would only hide that
  }
  // Not in this view: a program of the other width may have written it to its own.
  const registry_key other = open_product_key_in(OTHER_REGISTRY_VIEW, status);
  if (other) {
    if (std::optional<std::wstring> text = query_registry_text(other.get(), value_name.c_str())) return text;
  }
  if (!own && !other) return std::nullopt;
  return std::wstring();
}

}  // namespace sy
