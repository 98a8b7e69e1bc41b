/*
 * Saves the product's registry key under HKEY_LOCAL_MACHINE around a test and puts it back
 * afterwards. The guard's constructor records whether the key exists and reads each value's name,
 * type and raw bytes. Its destructor deletes whatever values the key then holds and writes the
 * saved ones back, or removes the whole key when it was absent at the start. set_product_value and
 * remove_product_key are the changes a test makes in between, and every name goes through
 * wide_from_gbk to the wide API.
 */
#include "common/win/gbk_text.h"
#include "tests/wine/support/product_key.h"

#include "common/install_paths.h"
#include <gtest/gtest.h>

namespace sy_test {
namespace {

// Opens the key with full access, creating it when absent; the result is null when that fails,
// which callers treat as a key that cannot be written.
HKEY open_key_for_writing() {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, sy::wide_from_gbk(sy::PRODUCT_KEY).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  return key;
}

// Names of all values of an open key.
std::vector<std::wstring> value_names(HKEY key) {
  std::vector<std::wstring> names;
  // Enumerates by index until RegEnumValueW stops succeeding at the end of the list; size comes
  // back as the name's length without its terminator.
  for (DWORD index = 0;; ++index) {
    wchar_t name[16384];
    DWORD size = 16384;
    if (RegEnumValueW(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  return names;
}

}  // namespace

product_key_guard::product_key_guard() {
  HKEY key = nullptr;
  key_existed_ = RegOpenKeyExW(HKEY_LOCAL_MACHINE, sy::wide_from_gbk(sy::PRODUCT_KEY).c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
  if (!key_existed_) return;
  for (const std::wstring& name : value_names(key)) {
    saved_value value{name, 0, {}};
    // Two-step query: first only the type and byte size with no buffer, then the data. The second
    // resize trims to the size actually returned.
    DWORD size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS) continue;
    value.data.resize(size);
    if (size) RegQueryValueExW(key, name.c_str(), nullptr, &value.type, reinterpret_cast<BYTE*>(&value.data[0]), &size);
    value.data.resize(size);
    saved_.push_back(value);
  }
  RegCloseKey(key);
}

product_key_guard::~product_key_guard() {
  // A key that did not exist at construction is removed whole instead of having its values
  // restored.
  if (!key_existed_) {
    remove_product_key();
    return;
  }
  HKEY key = open_key_for_writing();
  if (!key) return;
  // Deleting every present value first drops the ones a test added; each saved value is then
  // written back with its own type and bytes.
  for (const std::wstring& name : value_names(key)) RegDeleteValueW(key, name.c_str());
  for (const saved_value& value : saved_) {
    RegSetValueExW(key, value.name.c_str(), 0, value.type, reinterpret_cast<const BYTE*>(value.data.data()),
                   DWORD(value.data.size()));
  }
  RegCloseKey(key);
}

void set_product_value(const char* value_name, const std::string& text) {
  HKEY key = open_key_for_writing();
  ASSERT_NE(key, nullptr) << "cannot write the product key";
  const std::wstring wide = sy::wide_from_gbk(text);
  // The stored size includes the terminating wide null, as REG_SZ data carries it: "ab" gives (2 +
  // 1) * 2 = 6 bytes.
  RegSetValueExW(key, sy::wide_from_gbk(value_name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                 DWORD((wide.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

void remove_product_key() { RegDeleteKeyW(HKEY_LOCAL_MACHINE, sy::wide_from_gbk(sy::PRODUCT_KEY).c_str()); }

}  // namespace sy_test
