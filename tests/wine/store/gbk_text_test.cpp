// GBK <-> UTF-16 with code page 936 named outright, whatever the system's
// ANSI code page is.
#include "common/win/gbk_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(gbk_text, converts_both_ways_whatever_the_ansi_code_page) {
  struct case_t {
    std::string gbk;
    std::wstring wide;
  };
  const case_t cases[] = {
      {"", L""},
      {"shuoyun.ini", L"shuoyun.ini"},
      {"\xcb\xb7\xd4\xc6\xd6\xd0\xce\xc4", L"\x6714\x4E91\x4E2D\x6587"},  // 朔云中文
      {"C:\\\xcb\xb7\xd4\xc6\\a b", L"C:\\\x6714\x4E91\\a b"},
      {"\x80", L"\x20AC"},  // the euro sign is a single byte in code page 936
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.gbk);
    EXPECT_EQ(sy::wide_from_gbk(c.gbk), c.wide);
    bool exact = false;
    EXPECT_EQ(sy::gbk_from_wide(c.wide, &exact), c.gbk);
    EXPECT_TRUE(exact);
  }
}

TEST(gbk_text, a_character_outside_gbk_is_reported_not_replaced_silently) {
  bool exact = true;
  const std::string gbk = sy::gbk_from_wide(L"a\x0E01z", &exact);  // a Thai letter
  EXPECT_FALSE(exact);
  EXPECT_EQ(gbk, "a?z");
}

}  // namespace
