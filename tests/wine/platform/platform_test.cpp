// The ground the programs stand on: the ANSI code page and GBK literals.
#include "common/gbk_literal.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

// The runs as on a Chinese system expect GBK; the runs as on other systems
// name the code page they were set up for, so a run that silently fell back
// to the Chinese one is caught.
TEST(platform, ansi_code_page_is_the_one_the_run_was_set_up_for) {
  const char* expected = std::getenv("SY_EXPECTED_ACP");
  EXPECT_EQ(GetACP(), expected ? unsigned(std::strtoul(expected, nullptr, 10)) : 936u);
}

TEST(platform, gbk_literal_round_trips_through_the_system_code_page) {
  wchar_t wide[16] = {};
  const int n = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, sy::PRODUCT_NAME, -1, wide, 16);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(std::wstring(wide), L"\u6714\u4E91\u4E2D\u6587");
}
