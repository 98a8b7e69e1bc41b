/*
 * Checks the install path and registry helpers. The settings file and the skin pattern come from
 * appending fixed suffixes to an install directory, and the narrow and wide forms follow the same
 * rules. Registry text is read from a raw buffer up to its first zero byte or 260 bytes, whichever
 * comes first.
 */
#include "common/install_paths.h"

#include "common/gbk_literal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(install_paths, files_of_the_directory) {
  // The directory is joined with one backslash and never trimmed, so a directory ending in a
  // backslash gives a doubled separator, and an empty directory gives a path that starts with a
  // backslash.
  const struct {
    const char* directory;
    const char* settings;
    const char* skins;
  } cases[] = {
      {"C:\\IME", "C:\\IME\\shuoyun.ini", "C:\\IME\\skin\\*.ini"},
      {"C:\\IME\\", "C:\\IME\\\\shuoyun.ini", "C:\\IME\\\\skin\\*.ini"},  // used unchanged
      {"", "\\shuoyun.ini", "\\skin\\*.ini"},
      {"D:\\朔云 中文", "D:\\朔云 中文\\shuoyun.ini", "D:\\朔云 中文\\skin\\*.ini"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sy::settings_path_for(c.directory), c.settings);
    EXPECT_EQ(sy::skin_pattern_for(c.directory), c.skins);
  }
}

// The wide forms that the file calls take follow the same rules.
TEST(install_paths, wide_paths_are_formed_alike) {
  EXPECT_EQ(sy::settings_path_for(std::wstring_view(L"C:\\IME\\")), L"C:\\IME\\\\shuoyun.ini");
  EXPECT_EQ(sy::settings_path_for(std::wstring_view(L"")), L"\\shuoyun.ini");
  EXPECT_EQ(sy::skin_pattern_for(std::wstring_view(L"D:\\\u6714\u4E91")), L"D:\\\u6714\u4E91\\skin\\*.ini");
}

TEST(install_paths, registry_names) {
  EXPECT_EQ(std::string(sy::PRODUCT_KEY), std::string("SOFTWARE\\") + sy::PRODUCT_NAME);
  EXPECT_STREQ(sy::registry_value_name(false), "系统目录");
  EXPECT_STREQ(sy::registry_value_name(true), "系统目录98");
}

// Traced: 300 bytes of 'd' with size 300 give 260 bytes, so the size is capped at 260 before the
// search for a zero. Size 0 and a null pointer both give an empty string.
TEST(install_paths, registry_text_stops_at_zero_and_at_260_bytes) {
  const std::string full(300, 'd');
  const struct {
    std::string data;
    size_t size;
    std::string expected;
  } cases[] = {
      {std::string("C:\\IME\0junk", 11), 11, "C:\\IME"},
      {std::string("C:\\IME\0", 7), 7, "C:\\IME"},
      {std::string("\0C:\\IME", 7), 7, ""},
      {"C:\\IME", 6, "C:\\IME"},   // stored without its zero
      {full, 260, std::string(260, 'd')},
      {full, 300, std::string(260, 'd')},  // never past the buffer
      {full, 0, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sy::registry_text_from_buffer(c.data.data(), c.size), c.expected) << c.data.substr(0, 20);
  EXPECT_EQ(sy::registry_text_from_buffer(nullptr, 10), "");
}

}  // namespace
