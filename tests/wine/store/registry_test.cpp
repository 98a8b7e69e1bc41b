// The installation directory as the registry of the Wine prefix holds it.
// Every test leaves HKLM\SOFTWARE\朔云中文 in both registry views with the
// values it had before (the key has no subkeys to keep).
#include "common/win/gbk_text.h"
#include "common/win/registry.h"

#include "common/install_paths.h"
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

const std::wstring PRODUCT_KEY = sy::wide_from_gbk(sy::PRODUCT_KEY);
const std::wstring NORMAL_VALUE = sy::wide_from_gbk(sy::registry_value_name(false));
const std::wstring VALUE_98 = sy::wide_from_gbk(sy::registry_value_name(true));

constexpr REGSAM OWN_VIEW = 0;
constexpr REGSAM OTHER_VIEW = sizeof(void*) == 8 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;

// A registry value as stored: its type and its exact data.
struct stored_value {
  DWORD type = REG_SZ;
  std::string data;
};

// The bytes of a wide text as the registry stores them.
std::string utf16_bytes(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// The value as an installer stores a directory: the text (GBK here) and its zero.
stored_value text_value(const std::string& gbk) { return {REG_SZ, utf16_bytes(sy::wide_from_gbk(gbk) + L'\0')}; }

// What a read gave, as GBK, to compare with the tests' literals.
std::optional<std::string> gbk(const std::optional<std::wstring>& text) {
  if (!text) return std::nullopt;
  return sy::gbk_from_wide(*text);
}

class product_key_test : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const REGSAM view : {OWN_VIEW, OTHER_VIEW}) saved_.push_back(snapshot(view));
    for (const REGSAM view : {OWN_VIEW, OTHER_VIEW}) delete_key(view);
  }

  void TearDown() override {
    for (const REGSAM view : {OWN_VIEW, OTHER_VIEW}) delete_key(view);
    for (const saved_view& saved : saved_) {
      if (!saved.key_existed) continue;
      create_key(saved.view);
      for (const auto& [name, value] : saved.values) set_value(saved.view, name, value);
    }
  }

  static void create_key(REGSAM view) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, PRODUCT_KEY.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  static void set_value(REGSAM view, const std::wstring& name, const stored_value& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, PRODUCT_KEY.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, name.c_str(), 0, value.type, reinterpret_cast<const BYTE*>(value.data.data()),
                             static_cast<DWORD>(value.data.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

 private:
  struct saved_view {
    REGSAM view = 0;
    bool key_existed = false;
    std::vector<std::pair<std::wstring, stored_value>> values;  // every value of the key
  };

  static saved_view snapshot(REGSAM view) {
    saved_view saved;
    saved.view = view;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, PRODUCT_KEY.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
      return saved;
    saved.key_existed = true;
    for (DWORD index = 0;; ++index) {
      wchar_t name[16384];
      DWORD name_size = 16384;
      stored_value value;
      DWORD size = 0;
      if (RegEnumValueW(key, index, name, &name_size, nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS) break;
      value.data.resize(size);
      name_size = 16384;
      if (RegEnumValueW(key, index, name, &name_size, nullptr, &value.type, reinterpret_cast<BYTE*>(&value.data[0]),
                        &size) == ERROR_SUCCESS)
        saved.values.emplace_back(std::wstring(name, name_size), value);
    }
    RegCloseKey(key);
    return saved;
  }

  static void delete_key(REGSAM view) { RegDeleteKeyExW(HKEY_LOCAL_MACHINE, PRODUCT_KEY.c_str(), view, 0); }

  std::vector<saved_view> saved_;
};

TEST_F(product_key_test, each_variant_reads_its_own_value) {
  set_value(OWN_VIEW, NORMAL_VALUE, text_value("C:\\IME"));
  set_value(OWN_VIEW, VALUE_98, text_value("D:\\朔云98"));
  EXPECT_EQ(gbk(sy::read_install_directory(false)), std::optional<std::string>("C:\\IME"));
  EXPECT_EQ(gbk(sy::read_install_directory(true)), std::optional<std::string>("D:\\\xCB\xB7\xD4\xC6" "98"));
}

TEST_F(product_key_test, missing_key_is_told_apart_from_a_missing_value) {
  EXPECT_FALSE(sy::open_product_key());
  EXPECT_EQ(sy::read_install_directory(false), std::nullopt);

  set_value(OWN_VIEW, NORMAL_VALUE, text_value("C:\\IME"));
  EXPECT_EQ(gbk(sy::read_install_directory(true)), std::optional<std::string>(""));
}

TEST_F(product_key_test, key_is_opened_for_reading_only) {
  set_value(OWN_VIEW, NORMAL_VALUE, text_value("C:\\IME"));
  const sy::registry_key key = sy::open_product_key();
  ASSERT_TRUE(key);
  const wchar_t data[] = L"X:\\";
  EXPECT_EQ(RegSetValueExW(key.get(), NORMAL_VALUE.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data), sizeof data),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(sy::read_registry_text(key.get(), NORMAL_VALUE.c_str()), L"C:\\IME");
}

TEST_F(product_key_test, key_written_by_a_program_of_the_other_width_is_found) {
  set_value(OTHER_VIEW, NORMAL_VALUE, text_value("C:\\Program Files (x86)\\IME"));
  EXPECT_EQ(gbk(sy::read_install_directory(false)), std::optional<std::string>("C:\\Program Files (x86)\\IME"));
}

TEST_F(product_key_test, key_in_the_own_view_wins_over_the_other_view) {
  set_value(OWN_VIEW, NORMAL_VALUE, text_value("C:\\own"));
  set_value(OTHER_VIEW, NORMAL_VALUE, text_value("C:\\other"));
  EXPECT_EQ(gbk(sy::read_install_directory(false)), std::optional<std::string>("C:\\own"));
}

// Each value is looked for in the other view when this view's key does not
// hold it; a value this view holds is the answer, even when it is empty or
// too long. In the 32-bit build the other view is the 64-bit one, through
// WoW64 for real.
struct view_case {
  const char* name;
  bool own_key, other_key;  // the key exists in that view (with the values below, if any)
  std::vector<std::pair<std::wstring, std::string>> own_values, other_values;  // value name, GBK text
  bool variant_98;
  std::optional<std::string> expected;
};

void PrintTo(const view_case& c, std::ostream* os) { *os << c.name; }

class registry_view_test : public product_key_test, public ::testing::WithParamInterface<view_case> {};

TEST_P(registry_view_test, finds_each_value_in_the_view_that_holds_it) {
  const view_case& c = GetParam();
  if (c.own_key) create_key(OWN_VIEW);
  if (c.other_key) create_key(OTHER_VIEW);
  for (const auto& [name, text] : c.own_values) set_value(OWN_VIEW, name, text_value(text));
  for (const auto& [name, text] : c.other_values) set_value(OTHER_VIEW, name, text_value(text));
  EXPECT_EQ(gbk(sy::read_install_directory(c.variant_98)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    views, registry_view_test,
    ::testing::Values(
        view_case{"value_only_in_the_other_view", true, true, {{VALUE_98, "C:\\own98"}}, {{NORMAL_VALUE, "C:\\other"}},
                  false, "C:\\other"},
        view_case{"98_value_only_in_the_other_view", true, true, {{NORMAL_VALUE, "C:\\own"}}, {{VALUE_98, "C:\\other98"}},
                  true, "C:\\other98"},
        view_case{"own_view_value_of_the_other_variant_still_its_own", true, true, {{NORMAL_VALUE, "C:\\own"}},
                  {{VALUE_98, "C:\\other98"}}, false, "C:\\own"},
        view_case{"empty_own_key", true, true, {}, {{NORMAL_VALUE, "C:\\朔云中文"}}, false, "C:\\朔云中文"},
        view_case{"own_view_wins", true, true, {{NORMAL_VALUE, "C:\\own"}}, {{NORMAL_VALUE, "C:\\other"}}, false,
                  "C:\\own"},
        view_case{"empty_own_value_is_the_answer", true, true, {{NORMAL_VALUE, ""}}, {{NORMAL_VALUE, "C:\\other"}}, false,
                  ""},
        view_case{"too_long_own_value_is_the_answer", true, true, {{NORMAL_VALUE, std::string(300, 'd')}},
                  {{NORMAL_VALUE, "C:\\other"}}, false, ""},
        view_case{"other_key_missing", true, false, {{VALUE_98, "C:\\own98"}}, {}, false, ""},
        view_case{"value_in_neither_view", true, true, {{VALUE_98, "C:\\own98"}}, {{VALUE_98, "C:\\other98"}}, false,
                  ""},
        view_case{"own_key_missing_other_without_the_value", false, true, {}, {{VALUE_98, "C:\\other98"}}, false, ""},
        view_case{"own_key_missing_other_with_it", false, true, {}, {{NORMAL_VALUE, "C:\\other"}}, false, "C:\\other"},
        view_case{"no_key_in_either_view", false, false, {}, {}, false, std::nullopt}),
    [](const ::testing::TestParamInfo<view_case>& info) { return std::string(info.param.name); });

// What a stored value reads as: 260 bytes of GBK, the terminating zero
// included, decide what is too long on every code page, and the data is
// taken as it is, whatever its type (other types than strings as GBK bytes).
struct value_case {
  const char* name;
  stored_value value;
  std::string expected;
};

std::string repeated(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

class registry_text_test : public product_key_test, public ::testing::WithParamInterface<value_case> {};

TEST_P(registry_text_test, reads_the_stored_bytes) {
  set_value(OWN_VIEW, NORMAL_VALUE, GetParam().value);
  const sy::registry_key key = sy::open_product_key();
  ASSERT_TRUE(key);
  EXPECT_EQ(sy::gbk_from_wide(sy::read_registry_text(key.get(), NORMAL_VALUE.c_str())), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    values, registry_text_test,
    ::testing::Values(
        value_case{"plain", text_value("C:\\IME"), "C:\\IME"},
        value_case{"trailing_backslash_kept", text_value("C:\\IME\\"), "C:\\IME\\"},
        value_case{"gbk_bytes_unchanged", text_value("C:\\输入法"), "C:\\\xCA\xE4\xC8\xEB\xB7\xA8"},
        value_case{"empty", text_value(""), ""},
        value_case{"bytes_259_fit_with_their_zero", text_value(std::string(259, 'd')), std::string(259, 'd')},
        value_case{"bytes_260_need_261_and_count_as_missing", text_value(std::string(260, 'd')), ""},
        value_case{"bytes_300_count_as_missing", text_value(std::string(300, 'd')), ""},
        // 129 Chinese characters and one letter are 259 GBK bytes; 130 Chinese characters are 260.
        value_case{"gbk_bytes_259_fit", text_value(repeated("输", 129) + "d"), repeated("输", 129) + "d"},
        value_case{"gbk_bytes_260_count_as_missing", text_value(repeated("输", 130)), ""},
        value_case{"stored_without_zero", stored_value{REG_SZ, utf16_bytes(L"C:\\IME")}, "C:\\IME"},
        value_case{"cut_at_the_first_zero", stored_value{REG_SZ, utf16_bytes(std::wstring(L"C:\\IME\0junk\0", 12))},
                   "C:\\IME"},
        value_case{"expand_string_not_expanded",
                   stored_value{REG_EXPAND_SZ, utf16_bytes(std::wstring(L"%WINDIR%\\IME\0", 13))}, "%WINDIR%\\IME"},
        value_case{"binary_type_not_examined", stored_value{REG_BINARY, std::string("C:\\IME\0", 7)}, "C:\\IME"},
        value_case{"binary_type_read_as_gbk", stored_value{REG_BINARY, std::string("C:\\输入法\0", 10)},
                   "C:\\输入法"}),
    [](const ::testing::TestParamInfo<value_case>& info) { return std::string(info.param.name); });

}  // namespace
