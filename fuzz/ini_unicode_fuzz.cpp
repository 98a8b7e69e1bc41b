// A settings file saved as UTF-8 or UTF-16 (with its byte-order mark) stays
// in its encoding whatever it holds: an untouched document gives back its
// input, a write changes its own key and no other, the written text reads
// back, the mark and the parity of a UTF-16 file's length stay, and every
// byte outside the changed line is kept.

#include "common/ini_document.h"
#include "common/schema.h"
#include "fuzz/ini_fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool is_lead(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }
bool is_trail(unsigned char byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }

// A stand-in for code page 936 that needs no system table: ASCII as it is,
// each GBK pair to one character of 0x4E00.., anything else '?'. Like the
// real one, it turns every character it cannot hold into '?'.
class pair_converter : public sy::ini_text_converter {
 public:
  std::u16string units_from_gbk(std::string_view gbk) const override {
    std::u16string units;
    for (size_t i = 0; i < gbk.size(); ++i) {
      const unsigned char lead = static_cast<unsigned char>(gbk[i]);
      if (lead < 0x80) {
        units += char16_t(lead);
      } else if (is_lead(lead) && i + 1 < gbk.size() && is_trail(static_cast<unsigned char>(gbk[i + 1]))) {
        units += char16_t(0x4E00 + (lead - 0x81) * 191 + (static_cast<unsigned char>(gbk[++i]) - 0x40));
      } else {
        units += u'?';
      }
    }
    return units;
  }
  std::string gbk_from_units(std::u16string_view units) const override {
    std::string gbk;
    for (const char16_t ch : units) {
      if (ch < 0x80) {
        gbk += char(ch);
      } else if (ch >= 0x4E00 && ch < 0x4E00 + 126 * 191 && is_trail(static_cast<unsigned char>((ch - 0x4E00) % 191 + 0x40))) {
        gbk += char((ch - 0x4E00) / 191 + 0x81);
        gbk += char((ch - 0x4E00) % 191 + 0x40);
      } else {
        gbk += '?';
      }
    }
    return gbk;
  }
};

const pair_converter CONVERTER;

// A value that the file holds as written: one line, no zero, what the
// converter gives back, no blanks at its ends, no quotes around it. Cut to
// the 259 bytes a read returns, at a character's end.
std::string storable(std::string value) {
  value = value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3)));
  value = CONVERTER.gbk_from_units(CONVERTER.units_from_gbk(value));
  size_t whole = 0;
  for (size_t i = 0; i < value.size();) {
    const size_t length = is_lead(static_cast<unsigned char>(value[i])) ? 2 : 1;
    if (i + length > sy::INI_TEXT_LIMIT) break;
    i += length;
    whole = i;
  }
  value.resize(whole);
  return sy_fuzz::without_what_a_read_drops(value);
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const MARKS[] = {"\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF"};
  FuzzedDataProvider input(data, size);
  const std::string mark = MARKS[input.ConsumeIntegralInRange<size_t>(0, 2)];
  const size_t which = input.ConsumeIntegralInRange<size_t>(0, sy::SETTING_COUNT - 1);
  const std::string value = storable(input.ConsumeRandomLengthString(400));
  const std::string file = mark + input.ConsumeRemainingBytesAsString();

  sy::ini_document doc = sy::ini_document::from_bytes(file, &CONVERTER);
  check(doc.encoding() != sy::ini_encoding::ansi);
  check(doc.bytes() == file);
  const std::vector<std::string> before = sy_fuzz::read_all(doc);

  const sy_fuzz::gbk_key& key = sy_fuzz::gbk_keys()[which];
  const std::string& section = key.section;
  doc.write_string(section, key.name, value);
  const std::string& written = doc.bytes();
  check(written.compare(0, mark.size(), mark) == 0);
  check(sy::ini_document::from_bytes(written, &CONVERTER).encoding() == doc.encoding());
  if (mark.size() == 2) check(written.size() % 2 == file.size() % 2);
  check(doc.get_string(section, key.name, "\x01none") == value);

  // Only the key's own line changed or was added: what the file had before
  // and after the change is the same at both ends.
  size_t same_front = 0;
  while (same_front < file.size() && same_front < written.size() && file[same_front] == written[same_front]) ++same_front;
  size_t same_back = 0;
  while (same_back < file.size() - same_front && same_back < written.size() - same_front &&
         file[file.size() - 1 - same_back] == written[written.size() - 1 - same_back])
    ++same_back;
  check(file.size() - same_front - same_back <= sy::INI_TEXT_LIMIT * 4 + 64);

  const std::vector<std::string> after = sy_fuzz::read_all(doc);
  for (size_t i = 0; i < before.size(); ++i)
    if (i / 2 != which) check(after[i] == before[i]);

  const std::string again = written;
  doc.write_string(section, key.name, value);
  check(doc.bytes() == again);
  return 0;
}
