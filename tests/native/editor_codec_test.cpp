#include "editor/core/gbk_codec.h"
#include "tests/native/system_gbk.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using sy::gbk_codec;

// A tiny code page with the traps a real table may hold. Only 81 40, 81 41
// and 82 40 are characters; the others decode to something that does not
// come back as the same two bytes.
char16_t fake_decode_pair(unsigned char lead, unsigned char trail) {
  switch (lead << 8 | trail) {
    case 0x8140: return u'\u4E00';
    case 0x8141: return u'\u4E01';
    case 0x8240: return u'\u00E9';
    case 0x8142: return u'\u4E00';  // a second spelling of 81 40
    case 0x8340: return u'A';       // ASCII would take one byte back
    case 0x8440: return char16_t(0xDC84);  // the raw-byte code point of 0x84
    case 0x8540: return u'\u4E02';  // the encoder does not know it
    default: return 0;
  }
}

int fake_encode_char(char16_t ch, unsigned char out[2]) {
  switch (ch) {
    case u'\u4E00': out[0] = 0x81; out[1] = 0x40; return 2;
    case u'\u4E01': out[0] = 0x81; out[1] = 0x41; return 2;
    case u'\u00E9': out[0] = 0x82; out[1] = 0x40; return 2;
    case u'A': out[0] = 'A'; return 1;
    case char16_t(0xDC84): out[0] = 0x84; out[1] = 0x40; return 2;
    default: return 0;
  }
}

const gbk_codec& fake_codec() {
  static const gbk_codec codec = gbk_codec::build(fake_decode_pair, fake_encode_char);
  return codec;
}

char16_t raw(unsigned b) { return char16_t(sy::RAW_BYTE_BASE + b); }

TEST(editor_codec, fake_table_decodes_characters_and_keeps_every_other_byte_raw) {
  struct decode_case {
    const char* name;
    std::string bytes;
    std::u16string units;
  };
  const decode_case cases[] = {
      {"characters", "\x81\x40x\x82\x40\x81\x41", {0x4E00, u'x', 0x00E9, 0x4E01}},
      {"second spelling of a character", "\x81\x42", {raw(0x81), u'B'}},
      {"pair decoding to ASCII", "\x83\x40", {raw(0x83), u'@'}},
      {"pair decoding to a raw-byte code point", "\x84\x40", {raw(0x84), u'@'}},
      {"pair the encoder does not know", "\x85\x40", {raw(0x85), u'@'}},
      {"lead byte before CR LF", "\x81\r\n", {raw(0x81), u'\r', u'\n'}},
      {"lead byte before 0x7F", "\x81\x7F", {raw(0x81), 0x7F}},
      {"lead byte at the end", "ab\x81", {u'a', u'b', raw(0x81)}},
      {"bad lead before a good pair", "\x81\x81\x40", {raw(0x81), 0x4E00}},
      {"0x80 and 0xFF", "\x80\xFF\xFF\x40", {raw(0x80), raw(0xFF), raw(0xFF), u'@'}},
      // The edit control's text would end at a U+0000.
      {"zero bytes", std::string("\0\x7F\0", 3), {raw(0), 0x7F, raw(0)}},
      {"zero byte after a lead byte", std::string("\x81\0\x81", 3), {raw(0x81), raw(0), raw(0x81)}},
      {"UTF-16 text", std::string("\xFF\xFE" "a\0b\0", 6), {raw(0xFF), raw(0xFE), u'a', raw(0), u'b', raw(0)}},
  };
  for (const decode_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string units = fake_codec().decode(c.bytes);
    EXPECT_EQ(units, c.units);
    const gbk_codec::encode_result back = fake_codec().encode(units);
    EXPECT_TRUE(back.ok());
    EXPECT_EQ(back.bytes, c.bytes);
  }
}

TEST(editor_codec, system_table_decodes_chinese_text) {
  const gbk_codec& codec = sy_test::system_gbk_codec();
  // The narrow literal is GBK bytes, the u literal UTF-16.
  EXPECT_EQ(codec.decode("code 汉字词组，朔云中文\r\n"), u"code 汉字词组，朔云中文\r\n");
  EXPECT_EQ(codec.decode("\xBA\xBA\xD7\xD6"), u"\u6C49\u5B57");
  const gbk_codec::encode_result back = codec.encode(u"朔云中文：“确认”");
  EXPECT_TRUE(back.ok());
  EXPECT_EQ(back.bytes, "朔云中文：“确认”");
}

// Code page 936 has the euro sign as the single byte 0x80; a table without
// it (the fake one) keeps 0x80 as a raw byte.
TEST(editor_codec, euro_sign_is_the_byte_0x80_both_ways_when_the_table_has_it) {
  const gbk_codec& codec = sy_test::system_gbk_codec();
  struct euro_case {
    const char* name;
    std::string bytes;
    std::u16string units;
  };
  const euro_case cases[] = {
      {"alone", "\x80", u"\u20AC"},
      {"in a line", "eur \x80\xD6\xD0\r\n", u"eur \u20AC\u4E2D\r\n"},
      {"before a pair's trail range", "\x80\x40", u"\u20AC@"},
      {"after a byte that is no character", "\xFF\x80", {raw(0xFF), 0x20AC}},
  };
  for (const euro_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(codec.decode(c.bytes), c.units);
    const gbk_codec::encode_result back = codec.encode(c.units);
    EXPECT_TRUE(back.ok());
    EXPECT_EQ(back.bytes, c.bytes);
  }
  EXPECT_EQ(fake_codec().decode("\x80"), std::u16string(1, raw(0x80)));
  EXPECT_FALSE(fake_codec().encode(u"\u20AC").ok());
}

// Random files: mostly text with CR LF line ends and GBK characters, mixed
// with stray bytes, lone CRs and LFs, and cut anywhere.
std::string random_file(std::mt19937& rng, size_t length) {
  std::string s;
  while (s.size() < length) {
    switch (rng() % 9) {
      case 0: s += "\r\n"; break;
      case 1: s += char(rng() % 0x80); break;
      case 2: s += char(0x80 + rng() % 0x80); break;  // any high byte
      case 3: s += "abcdefgh"; break;                  // an ASCII run for the fast paths
      case 4: s += std::string("ab\0cd\0\0efgh", 11).substr(rng() % 11); break;  // zero bytes, as UTF-16 has
      default:  // a pair from the lead and trail ranges, valid or not
        s += char(0x81 + rng() % 0x7E);
        s += char(0x40 + rng() % 0xBF);
        break;
    }
  }
  s.resize(length);
  return s;
}

TEST(editor_codec, decode_then_encode_gives_back_any_bytes) {
  const struct {
    const char* name;
    const gbk_codec* codec;
  } tables[] = {
      {"fake table", &fake_codec()},
      {"system table", &sy_test::system_gbk_codec()},
      {"no table", nullptr},
  };
  const gbk_codec no_table;
  for (const auto& table : tables) {
    SCOPED_TRACE(table.name);
    const gbk_codec& codec = table.codec ? *table.codec : no_table;
    std::mt19937 rng(20240611);
    for (int round = 0; round < 3000; ++round) {
      const size_t length = round < 2900 ? rng() % 64 : rng() % 20000;
      const std::string file = random_file(rng, length);
      const std::u16string units = codec.decode(file);
      ASSERT_EQ(units.find(u'\0'), std::u16string::npos) << "round " << round;
      const gbk_codec::encode_result back = codec.encode(units);
      ASSERT_TRUE(back.ok()) << "round " << round << ", refused at " << back.bad_index;
      ASSERT_EQ(back.bytes, file) << "round " << round;
    }
  }
}

// The decoder takes ASCII eight bytes at a time: a zero byte at each place
// of such a step, alone or after others, must still stop it.
TEST(editor_codec, zero_bytes_anywhere_in_ascii_runs_are_stand_ins_and_come_back) {
  const gbk_codec& codec = sy_test::system_gbk_codec();
  for (size_t at = 0; at < 24; ++at) {
    for (size_t count : {1, 2, 9}) {
      SCOPED_TRACE(testing::Message() << "zero bytes at " << at << ", " << count << " of them");
      std::string file(24, 'x');
      file.replace(at, 0, std::string(count, '\0'));
      const std::u16string units = codec.decode(file);
      ASSERT_EQ(units.size(), file.size());
      for (size_t i = 0; i < file.size(); ++i) {
        EXPECT_EQ(units[i], file[i] == '\0' ? raw(0) : u'x') << i;
      }
      const gbk_codec::encode_result back = codec.encode(units);
      ASSERT_TRUE(back.ok());
      EXPECT_EQ(back.bytes, file);
    }
  }
}

TEST(editor_codec, encode_reports_the_first_character_gbk_cannot_hold) {
  struct refused_case {
    const char* name;
    std::u16string text;
    size_t index;
    size_t line;
    char16_t unit;
    char32_t code_point;
  };
  const refused_case cases[] = {
      {"emoji on line 2", u"ab\r\ncd\U0001F600", 6, 2, 0xD83D, 0x1F600},
      {"first of two", u"\u0E01\U0001F600", 0, 1, 0x0E01, 0x0E01},
      {"after empty lines", u"x\r\ny\r\n\r\n\u0E01", 8, 4, 0x0E01, 0x0E01},
      {"lone CR or LF does not end a line", u"a\rb\nc\u0E01", 5, 1, 0x0E01, 0x0E01},
      {"lone high surrogate", std::u16string(u"a") + char16_t(0xD800) + u"b", 1, 1, 0xD800, 0xD800},
      {"high surrogate at the end", std::u16string(u"a") + char16_t(0xDBFF), 1, 1, 0xDBFF, 0xDBFF},
      // Below U+DC80 only U+DC00 is a raw byte (0x00): the others are ASCII and never decode so.
      {"low surrogate that is no raw byte", std::u16string(1, char16_t(0xDC0D)), 0, 1, 0xDC0D, 0xDC0D},
      {"low surrogate past the raw bytes", std::u16string(u"ok") + char16_t(0xDD00), 2, 1, 0xDD00, 0xDD00},
  };
  for (const refused_case& c : cases) {
    SCOPED_TRACE(c.name);
    const gbk_codec::encode_result result = sy_test::system_gbk_codec().encode(c.text);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.reason, gbk_codec::refusal::unencodable);
    EXPECT_EQ(result.bad_index, c.index);
    EXPECT_EQ(result.bad_line, c.line);
    EXPECT_EQ(result.bad_char, c.unit);
    EXPECT_EQ(result.bad_code_point, c.code_point);
    EXPECT_EQ(result.bytes, "") << "half a text must not look like a result";
  }
}

// A stand-in for a lead byte keeps its byte only while the byte after it
// does not complete a character; editing can put one there (a letter typed
// after a stray byte, a line end deleted between two of them). Such a save
// would read back as one different character, so encode refuses it.
TEST(editor_codec, refuses_a_lead_byte_stand_in_that_the_next_character_would_complete) {
  struct pairing_case {
    const char* name;
    std::u16string text;
    size_t index;            // npos: saved as it is
    size_t line;
    std::string read_back;   // the two bytes the stand-in and the next character would become
  };
  const size_t keeps = gbk_codec::encode_result::npos;
  const std::u16string chinese = u"\u4E2D";  // D6 D0
  const pairing_case cases[] = {
      {"letter typed after a lead byte", u"abc " + std::u16string{raw(0xB9), u'x', u'\r', u'\n'}, 4, 1, "\xB9x"},
      {"on the second line", std::u16string{u'a', u'\r', u'\n', raw(0x81), u'@'}, 3, 2, "\x81@"},
      {"hanzi whose lead byte completes it", std::u16string{raw(0xB9)} + chinese, 0, 1, "\xB9\xD6"},
      {"euro sign, the trail byte 0x80", std::u16string{raw(0xB9), sy::EURO_SIGN}, 0, 1, "\xB9\x80"},
      {"two stand-ins that make a character", std::u16string{raw(0xB9), raw(0xA1)}, 0, 1, "\xB9\xA1"},
      {"only the second of two stand-ins pairs", std::u16string{raw(0xFF), raw(0xB9), u'x'}, 1, 1, "\xB9x"},
      {"at the very end", u"abc " + std::u16string{raw(0xB9)}, keeps, 0, ""},
      {"before CR LF", std::u16string{raw(0xB9), u'\r', u'\n'}, keeps, 0, ""},
      {"before a digit, below the trail bytes", std::u16string{raw(0xB9), u'0'}, keeps, 0, ""},
      {"before 0x7F, no trail byte", std::u16string{raw(0xB9), 0x7F}, keeps, 0, ""},
      {"before the zero byte's stand-in", std::u16string{raw(0xB9), raw(0x00)}, keeps, 0, ""},
      {"before the stand-in of 0xFF", std::u16string{raw(0xB9), raw(0xFF)}, keeps, 0, ""},
      {"0xFF leads nothing", std::u16string{raw(0xFF), u'x'}, keeps, 0, ""},
      {"zero byte leads nothing", std::u16string{raw(0x00), u'x'}, keeps, 0, ""},
      {"after a hanzi", chinese + std::u16string{raw(0xB9), u' ', u'x'}, keeps, 0, ""},
  };
  const gbk_codec& codec = sy_test::system_gbk_codec();
  for (const pairing_case& c : cases) {
    SCOPED_TRACE(c.name);
    const gbk_codec::encode_result result = codec.encode(c.text);
    if (c.index == keeps) {
      ASSERT_TRUE(result.ok()) << "refused at " << result.bad_index;
      EXPECT_EQ(codec.decode(result.bytes), c.text);
      continue;
    }
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.reason, gbk_codec::refusal::pairs_with_next);
    EXPECT_EQ(result.bad_index, c.index);
    EXPECT_EQ(result.bad_line, c.line);
    EXPECT_EQ(result.bad_char, c.text[c.index]);
    const std::u16string merged = codec.decode(c.read_back);
    ASSERT_EQ(merged.size(), 1u) << "the case's two bytes must be a character";
    EXPECT_EQ(result.paired_char, merged[0]);
    EXPECT_EQ(result.bytes, "");
  }
  // The tiny table pairs only what it holds.
  EXPECT_EQ(fake_codec().encode(std::u16string{raw(0x81), u'@'}).reason, gbk_codec::refusal::pairs_with_next);
  EXPECT_TRUE(fake_codec().encode(std::u16string{raw(0x81), u'B'}).ok());
}

// Whatever the user puts together from what the editor shows (letters, line
// ends, hanzi, the euro sign and stand-ins in any order), a text that encodes
// reads back as itself, and a refusal names a stand-in that would pair.
TEST(editor_codec, a_text_that_encodes_decodes_to_itself) {
  const struct {
    const char* name;
    const gbk_codec* codec;
  } tables[] = {{"fake table", &fake_codec()}, {"system table", &sy_test::system_gbk_codec()}};
  for (const auto& table : tables) {
    SCOPED_TRACE(table.name);
    const gbk_codec& codec = *table.codec;
    std::mt19937 rng(20261213);
    size_t refusals = 0;
    for (int round = 0; round < 20000; ++round) {
      std::u16string text;
      for (size_t n = rng() % 8; n > 0; --n) {
        switch (rng() % 7) {
          // The tiny table's pairs start with 0x81 or 0x82 and end in @ or A: drawn more often.
          case 0: text += rng() % 2 ? char16_t(u' ' + rng() % 0x5F) : char16_t(u'@' + rng() % 3); break;
          case 1: text += u"\r\n"; break;
          case 2: text += codec.decode(std::string{char(0x81 + rng() % 0x7E), char(0x40 + rng() % 0xBF)}); break;
          case 3: text += sy::EURO_SIGN; break;
          case 4: text += raw(0x80 + rng() % 4); break;
          default: text += raw(rng() % 0x100 < 8 ? 0 : 0x80 + rng() % 0x80); break;
        }
      }
      const gbk_codec::encode_result result = codec.encode(text);
      if (result.ok()) {
        ASSERT_EQ(codec.decode(result.bytes), text) << "round " << round;
        continue;
      }
      if (result.reason == gbk_codec::refusal::unencodable) {
        // Only what this table cannot hold: the euro sign without it, and
        // the stand-in of 0x80 when 0x80 is the euro sign.
        ASSERT_TRUE(result.bad_char == sy::EURO_SIGN || result.bad_char == raw(0x80)) << "round " << round;
        continue;
      }
      ++refusals;
      const char16_t stand_in = result.bad_char;
      ASSERT_TRUE(stand_in > raw(0x80) && stand_in < raw(0xFF)) << "round " << round;
      ASSERT_LT(result.bad_index + 1, text.size());
      const gbk_codec::encode_result next = codec.encode(text.substr(result.bad_index + 1, 1));
      ASSERT_TRUE(next.ok());
      const std::u16string merged = codec.decode(std::string(1, char(stand_in - sy::RAW_BYTE_BASE)) + next.bytes);
      ASSERT_EQ(merged[0], result.paired_char) << "round " << round;
    }
    EXPECT_GT(refusals, 0u) << "the generator never made a pairing stand-in";
  }
}

// Nothing the system table decodes ever shows U+DC80, since 0x80 is the
// euro sign; pasted in, it would come back as the euro sign, so it is
// refused like any character GBK cannot hold.
TEST(editor_codec, the_stand_in_of_0x80_is_refused_where_0x80_is_the_euro_sign) {
  const gbk_codec::encode_result result = sy_test::system_gbk_codec().encode(std::u16string{u'a', raw(0x80)});
  EXPECT_EQ(result.reason, gbk_codec::refusal::unencodable);
  EXPECT_EQ(result.bad_index, 1u);
  EXPECT_TRUE(fake_codec().encode(std::u16string{raw(0x80)}).ok());
}

TEST(editor_codec, fake_table_refuses_what_it_does_not_hold) {
  const gbk_codec::encode_result result = fake_codec().encode(u"\u4E00\u4E02");
  EXPECT_EQ(result.bad_index, 1u);
  EXPECT_EQ(result.bad_char, u'\u4E02');
}

}  // namespace
