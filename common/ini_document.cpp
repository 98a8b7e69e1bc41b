#include "common/ini_document.h"

#include <type_traits>

namespace sy {

// The syntax, as the platform's private-profile functions read it (checked
// against them under Wine):
//
// - A line ends at CR LF, at LF or at CR. The last line may have no line end.
// - Blanks around section names, key names and values do not count: space,
//   tab, CR, VT, FF and 0x1A (the old end-of-file mark, which old tools leave
//   in files); the ideographic space (A1 A1) is no blank. A zero byte ends a
//   name or a value. A value enclosed in a matching pair of double or single
//   quotes loses them.
// - A line whose first non-blank byte is ';' is a comment. A line beginning
//   with '[' and holding a ']' opens the section named by the text between
//   the '[' and the last ']'. Any other line with '=' is an entry, a '[' line
//   without ']' included: the key is the text before the first '=', the
//   value the text after it. Other lines are kept but mean nothing.
// - The lines before the first header form the section named "", so a
//   later "[]" is a duplicate of it.
// - Section and key names match regardless of the case of ASCII letters that
//   stand alone. A lead byte 0x81..0xFE and the byte after it are one
//   character, compared exactly: the trail byte of a Chinese character may
//   look like an ASCII capital, like ']' or '=' and must not be taken for
//   one. A pair that is no GBK character (trail byte outside 0x40..0xFE or
//   0x7F) reads as '?', and the byte it swallows may even be a line end.
// - A file that begins with a byte-order mark is UTF-8, UTF-16LE or
//   UTF-16BE and follows the same rules on its characters. Its names and
//   values are converted from and to GBK at the edge; its bytes stay in its
//   own encoding, so a save never mixes two encodings in one file, and
//   characters that GBK cannot hold survive in the lines a write leaves.
// - Only the first section of a name counts, and in it the first entry of a
//   key; later duplicates are kept in the file but never read or written.
//
// Writes touch only the line they set, or add lines; every other byte of the
// file stays as it was, so comments, unknown keys, blank lines, odd spacing,
// line ends and bytes that are not valid GBK survive a save.

namespace {

bool is_gbk_lead(uint32_t byte) { return byte >= 0x81 && byte <= 0xFE; }
bool is_gbk_trail(uint32_t byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }

// How the engine reads the code units of one kind of file.
enum class unit_rules { gbk, utf8, utf16 };

// One character: how many units it takes and what it stands for. A GBK pair
// stands for 0x10000 + its two bytes, so that it never equals a one-byte
// character. The platform reads an ANSI file through its code page
// converter, which takes a lead byte and whatever byte follows it as one
// character and makes '?' of a pair that is no GBK character: a lead byte
// before a line end, ']' or '=' hides them, and a lone lead byte at the end
// is '?' too.
struct character {
  size_t length = 1;
  uint32_t code = 0;
};

template <class Ch>
uint32_t unit(Ch ch) {
  return static_cast<std::make_unsigned_t<Ch>>(ch);
}

template <class Ch>
character char_at(std::basic_string_view<Ch> text, size_t i, unit_rules rules) {
  const uint32_t first = unit(text[i]);
  if (rules == unit_rules::gbk && is_gbk_lead(first)) {
    if (i + 1 == text.size()) return {1, '?'};
    const uint32_t second = unit(text[i + 1]);
    return {2, is_gbk_trail(second) ? 0x10000 + (first << 8 | second) : uint32_t('?')};
  }
  if (rules == unit_rules::utf8 && first >= 0xC2 && first <= 0xF4) {
    const size_t length = first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
    if (i + length > text.size()) return {1, 0xFFFD};
    uint32_t code = first & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const uint32_t next = unit(text[i + k]);
      if ((next & 0xC0) != 0x80) return {1, 0xFFFD};
      code = code << 6 | (next & 0x3F);
    }
    return {length, code};
  }
  if (rules == unit_rules::utf8 && first >= 0x80) return {1, 0xFFFD};
  return {1, first};
}

// The blanks of the platform's profile reader: ASCII ones only (not the
// ideographic space A1 A1, which stays part of a name or value), and 0x1A,
// the old end-of-file mark that old tools leave in files.
bool is_blank(uint32_t code) {
  return code == ' ' || code == '\t' || code == '\r' || code == '\v' || code == '\f' || code == 0x1A;
}

// Case counts only for ASCII letters; a GBK pair never equals one.
uint32_t folded(uint32_t code) { return code >= 'A' && code <= 'Z' ? code + 32 : code; }

template <class Ch>
class engine {
 public:
  using view = std::basic_string_view<Ch>;
  using text = std::basic_string<Ch>;

  explicit engine(unit_rules rules) : rules_(rules) {}

  view trim(view text) const {
    size_t begin = 0;
    while (begin < text.size()) {
      const character ch = char_at(text, begin, rules_);
      if (!is_blank(ch.code)) break;
      begin += ch.length;
    }
    size_t end = begin;
    for (size_t i = begin; i < text.size();) {
      const character ch = char_at(text, i, rules_);
      i += ch.length;
      if (!is_blank(ch.code)) end = i;
    }
    return text.substr(begin, end - begin);
  }

  bool names_match(view a, view b) const {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
      const character x = char_at(a, i, rules_), y = char_at(b, j, rules_);
      if (folded(x.code) != folded(y.code)) return false;
      i += x.length;
      j += y.length;
    }
    return i == a.size() && j == b.size();
  }

  struct line_span {
    size_t begin = 0;        // first unit of the line
    size_t content_end = 0;  // end of its text, before the line end
    size_t end = 0;          // first unit of the next line
  };

  line_span line_at(view text, size_t begin) const {
    size_t brk = begin;
    while (brk < text.size() && text[brk] != Ch('\r') && text[brk] != Ch('\n')) brk += char_at(text, brk, rules_).length;
    if (brk >= text.size()) return {begin, text.size(), text.size()};
    const bool crlf = text[brk] == Ch('\r') && brk + 1 < text.size() && text[brk + 1] == Ch('\n');
    return {begin, brk, brk + (crlf ? 2 : 1)};
  }

  enum class line_kind { blank, comment, header, entry, other };

  struct parsed_line {
    line_kind kind = line_kind::other;
    view name;               // section name of a header, key of an entry (trimmed)
    view value;              // value of an entry (trimmed, quotes still on)
    bool has_value = false;  // false for an entry without '='
  };

  parsed_line parse_line(view content) const {
    const view line = trim(content);
    if (line.empty()) return {line_kind::blank, {}, {}, false};
    if (line.front() == Ch(';')) return {line_kind::comment, {}, {}, false};
    if (line.front() == Ch('[')) {
      size_t close = 0;
      for (size_t i = 1; i < line.size(); i += char_at(line, i, rules_).length)
        if (line[i] == Ch(']')) close = i;
      if (close != 0) return {line_kind::header, up_to_nul(trim(line.substr(1, close - 1))), {}, false};
    }
    size_t equals = 0;
    while (equals < line.size() && line[equals] != Ch('=')) equals += char_at(line, equals, rules_).length;
    // A line without '=' is a key without a value: it reads as absent, yet it
    // is the key's first entry, and a write gives it its value.
    if (equals >= line.size()) return {line_kind::entry, up_to_nul(line), {}, false};
    return {line_kind::entry, up_to_nul(trim(line.substr(0, equals))), up_to_nul(trim(line.substr(equals + 1))), true};
  }

  // Where a key stands, or would be added.
  struct key_location {
    bool section_found = false;
    bool key_found = false;
    line_span key_line;             // the entry, when key_found
    parsed_line entry;              // its parts, when key_found
    bool has_content_line = false;  // false only for an empty section ""
    line_span last_content_line;    // the section's last line that is neither blank nor comment
  };

  key_location locate(view text, view section, view key) const {
    key_location found;
    found.section_found = section.empty();  // the lines before the first header
    for (size_t pos = 0; pos < text.size();) {
      const line_span line = line_at(text, pos);
      pos = line.end;
      const parsed_line parsed = parse_line(text.substr(line.begin, line.content_end - line.begin));
      if (parsed.kind == line_kind::header) {
        if (found.section_found) break;  // the first section of the name has ended
        if (names_match(parsed.name, section)) {
          found.section_found = true;
          found.has_content_line = true;
          found.last_content_line = line;
        }
        continue;
      }
      if (!found.section_found) continue;
      if (parsed.kind == line_kind::blank || parsed.kind == line_kind::comment) continue;
      found.has_content_line = true;
      found.last_content_line = line;
      if (parsed.kind == line_kind::entry && names_match(parsed.name, key)) {
        found.key_found = true;
        found.key_line = line;
        found.entry = parsed;
        break;
      }
    }
    return found;
  }

  static view unquote(view value) {
    if (value.size() >= 2 && (value.front() == Ch('"') || value.front() == Ch('\'')) && value.back() == value.front())
      return value.substr(1, value.size() - 2);
    return value;
  }

  // The file's own line end, as its first line has it; a file without one is
  // a new Windows file.
  text line_end_of(view text) const {
    size_t brk = 0;
    while (brk < text.size() && text[brk] != Ch('\r') && text[brk] != Ch('\n')) brk += char_at(text, brk, rules_).length;
    if (brk >= text.size() || (text[brk] == Ch('\r') && brk + 1 < text.size() && text[brk + 1] == Ch('\n')))
      return {Ch('\r'), Ch('\n')};
    return {text[brk]};
  }

  // Sets the key; false when the text already says so.
  bool write(text& bytes, view section, view key, view value) const {
    const key_location found = locate(bytes, section, key);
    const text line_end = line_end_of(bytes);

    if (found.key_found) {
      // The line keeps its place and its line end and loses only its old spacing.
      text entry(found.entry.name);
      entry += Ch('=');
      entry += value;
      const line_span& line = found.key_line;
      if (view(bytes).substr(line.begin, line.content_end - line.begin) == entry) return false;
      bytes.replace(line.begin, line.content_end - line.begin, entry);
    } else if (found.section_found) {
      // After the section's last entry, so that blank lines and comments that
      // lead into the next section stay in front of it.
      const line_span& after = found.last_content_line;
      text entry;
      if (found.has_content_line && after.end == after.content_end) entry += end_last_line(bytes);  // it had none
      entry += key;
      entry += Ch('=');
      entry += value;
      entry += line_end;
      bytes.insert(found.has_content_line ? after.end : 0, entry);
    } else {
      if (!bytes.empty() && !ends_with_line_end(bytes)) bytes += end_last_line(bytes);
      bytes += Ch('[');
      bytes += section;
      bytes += Ch(']');
      bytes += line_end;
      bytes += key;
      bytes += Ch('=');
      bytes += value;
      bytes += line_end;
    }
    return true;
  }

 private:
  // The line end that ends the text's last line. A lead byte left alone at
  // the end would swallow the first byte after it, so it gets a blank to
  // swallow: the platform read it as '?' before and reads the pair as '?'.
  // False for a line end that a lead byte before it swallows.
  bool ends_with_line_end(view bytes) const {
    size_t last = 0;
    for (size_t i = 0; i < bytes.size(); i += char_at(bytes, i, rules_).length) last = i;
    return last + 1 == bytes.size() && (bytes[last] == Ch('\n') || bytes[last] == Ch('\r'));
  }

  text end_last_line(view bytes) const {
    size_t last = 0;
    for (size_t i = 0; i < bytes.size(); i += char_at(bytes, i, rules_).length) last = i;
    text end = line_end_of(bytes);
    if (rules_ == unit_rules::gbk && last + 1 == bytes.size() && is_gbk_lead(unit(bytes[last]))) end.insert(end.begin(), Ch(' '));
    return end;
  }

  // The platform keeps names and values as zero-terminated strings: a zero
  // byte ends them, after the blanks around them are gone.
  static view up_to_nul(view text) { return text.substr(0, text.find(Ch(0))); }

  unit_rules rules_;
};

// The value of a digit in the given base, -1 for a unit that is none.
int digit_value(uint32_t ch, int base) {
  int digit = base;
  if (ch >= '0' && ch <= '9') digit = int(ch - '0');
  else if (ch >= 'a' && ch <= 'z') digit = int(ch - 'a' + 10);
  else if (ch >= 'A' && ch <= 'Z') digit = int(ch - 'A' + 10);
  return digit < base ? digit : -1;
}

// GetPrivateProfileIntA reads the value into a buffer of 30 characters and
// converts the first 29 as the platform's string-to-integer routine does:
// - an empty value reads as the default ("key=" is taken for a key without
//   a value; so is "key=\"\"");
// - leading characters from 1 to 32 (blanks, control codes) are skipped,
//   then one '+' or '-';
// - "0x", "0o" or "0b" (lower case only) switch to base 16, 8 or 2, so "0x10"
//   reads as 16 while "0X10" and "012" read as 0 and 12;
// - the digits that follow are accumulated in 32 bits, wrapping: "4294967297"
//   reads as 1, and the sign is applied last, so "-3" reads as -3;
// - a value without digits at its start reads as 0, not as the default.
template <class Ch>
int32_t integer_of(std::basic_string_view<Ch> value, int32_t default_value) {
  value = value.substr(0, 29);
  if (value.empty()) return default_value;
  while (!value.empty() && unit(value.front()) >= 1 && unit(value.front()) <= ' ') value.remove_prefix(1);
  bool negative = false;
  if (!value.empty() && (value.front() == Ch('+') || value.front() == Ch('-'))) {
    negative = value.front() == Ch('-');
    value.remove_prefix(1);
  }
  int base = 10;
  if (value.size() >= 2 && value[0] == Ch('0')) {
    if (value[1] == Ch('x')) base = 16;
    else if (value[1] == Ch('o')) base = 8;
    else if (value[1] == Ch('b')) base = 2;
    if (base != 10) value.remove_prefix(2);
  }
  uint32_t number = 0;
  for (const Ch ch : value) {
    const int digit = digit_value(unit(ch), base);
    if (digit < 0) break;
    number = number * uint32_t(base) + uint32_t(digit);
  }
  return static_cast<int32_t>(negative ? 0u - number : number);
}

// An ANSI value as the platform gives it back after its round trip through
// Unicode: every GBK character and every other single byte as it was, a pair
// that is no GBK character and a lone lead byte at the end as '?'.
std::string as_platform_reads(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size();) {
    const character ch = char_at(value, i, unit_rules::gbk);
    if (ch.code == '?') out += '?';
    else out.append(value, i, ch.length);
    i += ch.length;
  }
  return out;
}

// Without a converter, a Unicode file's ASCII text is all that can be read or
// written.
class ascii_converter : public ini_text_converter {
 public:
  std::u16string units_from_gbk(std::string_view gbk) const override {
    std::u16string units;
    for (size_t i = 0; i < gbk.size(); ++i) {
      const uint32_t byte = unit(gbk[i]);
      if (byte < 0x80) {
        units += char16_t(byte);
      } else {
        units += char16_t(0xFFFD);
        if (i + 1 < gbk.size() && is_gbk_lead(byte) && is_gbk_trail(unit(gbk[i + 1]))) ++i;
      }
    }
    return units;
  }
  std::string gbk_from_units(std::u16string_view units) const override {
    std::string gbk;
    for (const char16_t ch : units) gbk += ch < 0x80 ? char(ch) : '?';
    return gbk;
  }
};

const ascii_converter ASCII_ONLY;

ini_encoding encoding_of(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return ini_encoding::utf8;
  if (bytes.substr(0, 2) == "\xFF\xFE") return ini_encoding::utf16le;
  if (bytes.substr(0, 2) == "\xFE\xFF") return ini_encoding::utf16be;
  return ini_encoding::ansi;
}

std::u16string units_from_utf16(std::string_view bytes, bool little) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    const uint32_t a = unit(bytes[2 * i]), b = unit(bytes[2 * i + 1]);
    units[i] = char16_t(little ? (b << 8 | a) : (a << 8 | b));
  }
  return units;
}

std::string utf16_from_units(std::u16string_view units, bool little) {
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (const char16_t ch : units) {
    const char low = char(ch & 0xFF), high = char(ch >> 8);
    bytes += little ? low : high;
    bytes += little ? high : low;
  }
  return bytes;
}

std::string utf8_from_units(std::u16string_view units) {
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t code = units[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
      code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
    else if (code >= 0xD800 && code <= 0xDFFF)
      code = 0xFFFD;
    if (code < 0x80) {
      out += char(code);
    } else if (code < 0x800) {
      out += char(0xC0 | code >> 6);
      out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += char(0xE0 | code >> 12);
      out += char(0x80 | (code >> 6 & 0x3F));
      out += char(0x80 | (code & 0x3F));
    } else {
      out += char(0xF0 | code >> 18);
      out += char(0x80 | (code >> 12 & 0x3F));
      out += char(0x80 | (code >> 6 & 0x3F));
      out += char(0x80 | (code & 0x3F));
    }
  }
  return out;
}

std::u16string units_from_utf8(std::string_view bytes) {
  std::u16string units;
  for (size_t i = 0; i < bytes.size();) {
    const character ch = char_at(bytes, i, unit_rules::utf8);
    i += ch.length;
    if (ch.code >= 0x10000) {
      units += char16_t(0xD800 + ((ch.code - 0x10000) >> 10));
      units += char16_t(0xDC00 + ((ch.code - 0x10000) & 0x3FF));
    } else {
      units += char16_t(ch.code);
    }
  }
  return units;
}

}  // namespace

ini_document ini_document::from_bytes(std::string bytes, const ini_text_converter* converter) {
  ini_document document;
  document.encoding_ = encoding_of(bytes);
  document.bytes_ = std::move(bytes);
  document.converter_ = converter ? converter : &ASCII_ONLY;
  return document;
}

std::string ini_document::get_string(std::string_view section, std::string_view key,
                                     std::string_view default_text) const {
  std::string value;
  bool found = false;
  switch (encoding_) {
    case ini_encoding::ansi: {
      const engine<char> rules(unit_rules::gbk);
      const auto at = rules.locate(bytes_, section, key);
      if ((found = at.key_found && at.entry.has_value)) value = as_platform_reads(rules.unquote(at.entry.value));
      break;
    }
    case ini_encoding::utf8: {
      const engine<char> rules(unit_rules::utf8);
      const auto at = rules.locate(std::string_view(bytes_).substr(3), utf8_from_units(converter_->units_from_gbk(section)),
                                   utf8_from_units(converter_->units_from_gbk(key)));
      if ((found = at.key_found && at.entry.has_value)) value = converter_->gbk_from_units(units_from_utf8(rules.unquote(at.entry.value)));
      break;
    }
    default: {
      const engine<char16_t> rules(unit_rules::utf16);
      const std::u16string text = units_from_utf16(std::string_view(bytes_).substr(2), encoding_ == ini_encoding::utf16le);
      const auto at = rules.locate(text, converter_->units_from_gbk(section), converter_->units_from_gbk(key));
      if ((found = at.key_found && at.entry.has_value)) value = converter_->gbk_from_units(rules.unquote(at.entry.value));
    }
  }
  if (!found) value = std::string(default_text);
  if (value.size() > INI_TEXT_LIMIT) value.resize(INI_TEXT_LIMIT);
  return value;
}

int32_t ini_document::get_int(std::string_view section, std::string_view key, int32_t default_value) const {
  switch (encoding_) {
    case ini_encoding::ansi: {
      const engine<char> rules(unit_rules::gbk);
      const auto at = rules.locate(bytes_, section, key);
      return at.key_found && at.entry.has_value ? integer_of(rules.unquote(at.entry.value), default_value) : default_value;
    }
    case ini_encoding::utf8: {
      const engine<char> rules(unit_rules::utf8);
      const auto at = rules.locate(std::string_view(bytes_).substr(3), utf8_from_units(converter_->units_from_gbk(section)),
                                   utf8_from_units(converter_->units_from_gbk(key)));
      return at.key_found && at.entry.has_value ? integer_of(rules.unquote(at.entry.value), default_value) : default_value;
    }
    default: {
      const engine<char16_t> rules(unit_rules::utf16);
      const std::u16string text = units_from_utf16(std::string_view(bytes_).substr(2), encoding_ == ini_encoding::utf16le);
      const auto at = rules.locate(text, converter_->units_from_gbk(section), converter_->units_from_gbk(key));
      return at.key_found && at.entry.has_value ? integer_of(rules.unquote(at.entry.value), default_value) : default_value;
    }
  }
}

void ini_document::write_string(std::string_view section, std::string_view key, std::string_view value) {
  // A value is one line: a line break in it would end the entry and turn the
  // rest into lines of their own, so the value is cut before the first one.
  // A zero byte ends it as it ends the platform's text.
  value = value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3)));

  bool changed = false;
  switch (encoding_) {
    case ini_encoding::ansi:
      // Bytes that are no GBK character are written as the platform writes
      // them, '?': a lone lead byte at the end of the value would swallow
      // the line end after it and join the next line to this one.
      changed = engine<char>(unit_rules::gbk).write(bytes_, section, key, as_platform_reads(value));
      break;
    case ini_encoding::utf8: {
      std::string text = bytes_.substr(3);
      changed = engine<char>(unit_rules::utf8)
                    .write(text, utf8_from_units(converter_->units_from_gbk(section)),
                           utf8_from_units(converter_->units_from_gbk(key)),
                           utf8_from_units(converter_->units_from_gbk(value)));
      if (changed) bytes_.replace(3, std::string::npos, text);
      break;
    }
    default: {
      // The units are the whole pairs after the mark; an odd last byte
      // stays last.
      const bool little = encoding_ == ini_encoding::utf16le;
      const size_t whole = (bytes_.size() - 2) / 2 * 2;
      std::u16string text = units_from_utf16(std::string_view(bytes_).substr(2, whole), little);
      changed = engine<char16_t>(unit_rules::utf16)
                    .write(text, converter_->units_from_gbk(section), converter_->units_from_gbk(key),
                           converter_->units_from_gbk(value));
      if (changed) bytes_.replace(2, whole, utf16_from_units(text, little));
    }
  }
  if (changed) modified_ = true;
}

}  // namespace sy
