#pragma once
// Reading the input method's installation directory from the registry. The
// key is only ever read, so it is opened for reading only.

#include <windows.h>

#include <optional>
#include <string>

namespace sy {

// An open registry key that closes itself.
class registry_key {
 public:
  registry_key() = default;
  explicit registry_key(HKEY key) : key_(key) {}
  registry_key(registry_key&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }
  registry_key& operator=(registry_key&& other) noexcept;
  registry_key(const registry_key&) = delete;
  registry_key& operator=(const registry_key&) = delete;
  ~registry_key();

  HKEY get() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }

 private:
  HKEY key_ = nullptr;
};

// HKEY_LOCAL_MACHINE\SOFTWARE\朔云中文 with read access, or an empty holder
// when it cannot be opened. Write access would be refused to every user
// without administrator rights, and the program needs none. A key missing
// from this process's registry view is looked for in the other one: a 32-bit
// installer on 64-bit Windows writes below Wow6432Node.
registry_key open_product_key();

// The value's text up to its first zero: a missing value, or a text that
// with its terminating zero needs more than 260 bytes in GBK, gives the empty
// text, whatever the system's code page. The value's type is not examined:
// data of a type other than a string is taken as the GBK bytes it holds.
std::wstring read_registry_text(HKEY key, const wchar_t* value_name);

// The installation directory of the variant: nullopt when the product key
// cannot be opened in either registry view, the empty text when the value is
// missing from both or too long. Each value is looked for in the other view
// when this view's key lacks it (a 32-bit installer on 64-bit Windows writes
// below Wow6432Node, and another program of ours may have made the key in
// this view with other values); a value this view holds, even an empty one,
// is the answer.
std::optional<std::wstring> read_install_directory(bool variant_98);

}  // namespace sy
