// The settings store never loses a byte it did not mean to change, whatever
// the file holds: an untouched document gives back its input, a write changes
// its own key and no other, and a written text reads back. The command-line
// split and the colour conversions get the same input and must hold their
// own rules.

#include "common/command_line.h"
#include "common/conversions.h"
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

// The fuzzer's value made one that the file can hold verbatim: one line, no
// zero byte, no blanks at its ends, not wrapped in quotes, at most 259 bytes,
// and every byte that is no GBK character already the '?' that a write
// makes of it.
std::string storable(std::string value) {
  value = value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3)));
  std::string gbk;
  for (size_t i = 0; i < value.size(); ++i) {
    const unsigned char lead = static_cast<unsigned char>(value[i]);
    if (lead < 0x81 || lead > 0xFE) {
      gbk += value[i];
      continue;
    }
    const unsigned char trail = i + 1 < value.size() ? static_cast<unsigned char>(value[i + 1]) : 0;
    if (trail >= 0x40 && trail <= 0xFE && trail != 0x7F) gbk.append(value, i, 2);
    else gbk += '?';
    i += i + 1 < value.size() ? 1 : 0;
  }
  value = gbk;
  if (value.size() > sy::INI_TEXT_LIMIT) value.resize(sy::INI_TEXT_LIMIT);
  // A cut may leave half a character at the end; drop it.
  size_t whole = 0;
  for (size_t i = 0; i < value.size();) {
    const unsigned char lead = static_cast<unsigned char>(value[i]);
    const size_t length = lead >= 0x81 && lead <= 0xFE ? 2 : 1;
    if (i + length > value.size()) break;
    i += length;
    whole = i;
  }
  value.resize(whole);
  return sy_fuzz::without_what_a_read_drops(value);
}


void check_ini(FuzzedDataProvider& input) {
  const size_t which = input.ConsumeIntegralInRange<size_t>(0, sy::SETTING_COUNT - 1);
  const std::string value = storable(input.ConsumeRandomLengthString(400));
  const std::string file = input.ConsumeRemainingBytesAsString();

  sy::ini_document doc = sy::ini_document::from_bytes(file);
  const std::vector<std::string> before = sy_fuzz::read_all(doc);
  check(doc.bytes() == file);
  check(!doc.modified());
  // A file with a byte-order mark is ini_unicode_fuzz's.
  if (doc.encoding() != sy::ini_encoding::ansi) return;

  const sy_fuzz::gbk_key& key = sy_fuzz::gbk_keys()[which];
  const std::string& section = key.section;
  doc.write_string(section, key.name, value);
  check(doc.get_string(section, key.name, "\x01none") == value);

  const std::vector<std::string> after = sy_fuzz::read_all(doc);
  for (size_t i = 0; i < before.size(); ++i)
    if (i / 2 != which) check(after[i] == before[i]);

  // Written once more with the same text, the bytes stay as they are.
  const std::string written = doc.bytes();
  doc.write_string(section, key.name, value);
  check(doc.bytes() == written);
}

void check_command_line(std::string_view line) {
  const std::vector<std::string> arguments = sy::split_command_line(line);
  size_t total = 0;
  for (const std::string& argument : arguments) {
    check(!argument.empty());  // empty quotes are skipped, so no argument is empty
    total += argument.size();
  }
  check(total <= line.size());
}

void check_colour(std::string_view text) {
  const auto colour = sy::parse_colour_value(text);
  check(colour.has_value() == (text.find(',') != std::string_view::npos));
  if (colour) check(sy::parse_colour_value(sy::format_colour_value(*colour)) == colour);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_command_line(bytes);
  check_colour(bytes.substr(0, 64));
  FuzzedDataProvider input(data, size);
  check_ini(input);
  return 0;
}
