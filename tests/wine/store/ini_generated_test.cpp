// Our INI engine against the platform's profile functions on many generated
// files: random mixes of headers (broken ones too), entries, blanks, comments,
// control bytes, GBK, bytes that are no GBK and every kind of line end, in
// each of the encodings the platform recognises by a byte-order mark. Every
// section and key a file mentions is read through both, plus absent ones;
// then one key is written through both and the platform reads both results.
//
// Every file comes from its own seed. A failure prints the seed and the file's
// bytes escaped; SY_INI_SEED=<n> runs that one file alone.
#include "common/ini_document.h"
#include "common/win/gbk_text.h"
#include "common/win/ini_file.h"

#include "tests/wine/store/ini_platform_reads.h"
#include "tests/wine/support/files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using sy_test::ends_in_a_lone_lead_byte;
using sy_test::INI_DEFAULT_INT;
using sy_test::INI_DEFAULT_TEXT;
using sy_test::temp_directory;

// Names are drawn from small pools so that duplicates, case variants and
// near misses are common. They hold no blanks at their ends and no ';' at
// their start: the program asks only for its own key table's names, and the
// known differences below say what happens with others.
const char* const SECTION_NAMES[] = {"状态栏", "系统设置", "高级设置", "a", "A", "Mixed", "mIXED", "x y",
                                     "\x81\x5D",  // the trail byte looks like ']'
                                     "\x81\x5A", "\x81\x7A", "键]", "", "=", "甲=乙"};
const char* const KEY_NAMES[] = {"皮肤名称", "隐藏状态栏", "候选项数", "Enter功能", "ENTER功能", "k", "K", "key",
                                 "a b", "\x81\x5A", "\x81\x7A", "[a", "[状态栏", "k]", "朔云", "x\"", "'y'"};
const char* const VALUES[] = {"", "0", "1", "05", "-3", "+7", "0x1f", "0X1F", "0o17", "0b101", "abc", "12abc", "\"5\"",
                              "'5'", "\"5'", "\" 7 \"", "255,255,234", "w_fox.ini", "朔云", "a=b", "; not a comment",
                              "4294967297", "-2147483649", "\x81\x5D", "[x]", "\"", "''"};

// Bytes that make trouble: controls (0x1A, the old end-of-file mark, above
// all), blanks, a lone lead byte, bytes that are no GBK, the euro sign of
// code page 936, the ideographic space (A1 A1), brackets and quotes.
const char* const NOISE[] = {"\x1A", "\x01", "\x1C", "\x1F", "\x0B", "\x0C", "\t", " ", "\x81", "\x80", "\xFF",
                             "\xA1\xA1", "\xFE\x7F", "]", "[", "=", ";", "\"", "\x00"};

class generator {
 public:
  explicit generator(uint32_t seed) : random_(seed) {}

  size_t below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
  bool chance(int percent) { return below(100) < size_t(percent); }
  template <class T, size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(N)];
  }

  std::string blanks() {
    static const char* const kinds[] = {"", "", "", " ", "\t", "  ", "\x1A", "\xA1\xA1", "\x0B"};
    return pick(kinds);
  }
  std::string noise() {
    const char* n = pick(NOISE);
    return n[0] ? std::string(n) : std::string(1, '\0');
  }
  std::string maybe_noise(int percent) { return chance(percent) ? noise() : std::string(); }

  std::string line_end() {
    static const char* const ends[] = {"\r\n", "\r\n", "\r\n", "\n", "\r", "\r\r\n", "\n\r"};
    return pick(ends);
  }

  // One file, with the sections and keys it names.
  std::string file(std::set<std::string>& sections, std::set<std::string>& keys) {
    std::string text;
    const size_t lines = 1 + below(14);
    for (size_t i = 0; i < lines; ++i) {
      std::string line = maybe_noise(8) + blanks();
      switch (below(10)) {
        case 0: case 1: {
          const std::string name = pick(SECTION_NAMES);
          sections.insert(name);
          line += "[" + blanks() + name + blanks();
          if (!chance(10)) line += "]";
          if (chance(15)) line += pick(VALUES);
          break;
        }
        case 2: case 3: case 4: case 5: {
          const std::string key = pick(KEY_NAMES);
          keys.insert(key);
          line += key + blanks() + maybe_noise(5) + "=" + blanks() + pick(VALUES) + maybe_noise(5) + blanks();
          if (chance(5)) line += std::string(250 + below(20), 'v');
          break;
        }
        case 6: line += ";" + std::string(pick(KEY_NAMES)) + "=1"; break;
        case 7: line += pick(KEY_NAMES); break;  // a key without '='
        case 8: break;                            // blank
        default: for (size_t n = below(4); n > 0; --n) line += noise();
      }
      text += line + maybe_noise(8);
      if (i + 1 < lines || chance(80)) text += line_end();
    }
    return text;
  }

 private:
  std::mt19937 random_;
};

std::string escaped(const std::string& bytes) {
  std::string out;
  char hex[8];
  for (unsigned char ch : bytes) {
    if (ch == '\n') out += "\\n\n";
    else if (ch >= 0x20 && ch < 0x7F && ch != '\\') out += char(ch);
    else {
      snprintf(hex, sizeof hex, "\\x%02X", ch);
      out += hex;
    }
  }
  return out;
}

// The encodings a settings file may come in. The platform's reader (Wine's,
// as checked here) takes a file that begins with EF BB BF for UTF-8, with
// FF FE for UTF-16LE and with FE FF for UTF-16BE, every other file for the
// ANSI code page (GBK here), and writes a file back in the encoding it
// found, mark included. Ours does the same.
enum class encoding { gbk, utf16le, utf16be, utf8 };

std::string encoded(const std::string& gbk, encoding as) {
  if (as == encoding::gbk) return gbk;
  const std::wstring wide = sy::wide_from_gbk(gbk);
  std::string out;
  if (as == encoding::utf8) {
    out = "\xEF\xBB\xBF";
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), size, nullptr, nullptr);
    return out + utf8;
  }
  const bool little = as == encoding::utf16le;
  out = little ? "\xFF\xFE" : "\xFE\xFF";
  for (wchar_t ch : wide) {
    const char low = char(ch & 0xFF), high = char((ch >> 8) & 0xFF);
    out += little ? low : high;
    out += little ? high : low;
  }
  return out;
}

const char* name_of(encoding as) {
  switch (as) {
    case encoding::gbk: return "GBK";
    case encoding::utf16le: return "UTF-16LE";
    case encoding::utf16be: return "UTF-16BE";
    default: return "UTF-8";
  }
}

std::string platform_text(const std::string& path, const std::string& section, const std::string& key) {
  char buffer[260] = {};
  GetPrivateProfileStringA(section.c_str(), key.c_str(), INI_DEFAULT_TEXT, buffer, sizeof buffer, path.c_str());
  return buffer;
}

int platform_int(const std::string& path, const std::string& section, const std::string& key) {
  return int(GetPrivateProfileIntA(section.c_str(), key.c_str(), INI_DEFAULT_INT, path.c_str()));
}

// Reads on which our engine and the platform disagree on purpose or by a
// limit of the platform we cannot share; each returns its reason.
//
// - A text cut at 259 bytes inside a double-byte character: the platform
//   converts through Unicode and drops the lone lead byte (or writes '?' for a
//   character it cannot fit); we keep exactly the 259 bytes that fit, the
//   last of them that lead byte.
const char* known_difference(const std::string& ours, const std::string& platform) {
  if (ours.size() == sy::INI_TEXT_LIMIT && ends_in_a_lone_lead_byte(ours) &&
      (platform == ours.substr(0, ours.size() - 1) || platform == ours.substr(0, ours.size() - 1) + "?"))
    return "cut inside a character";
  return nullptr;
}

struct run_summary {
  int files = 0, reads = 0, writes = 0, explained = 0;
};

// Every read of every section and key the file names, plus absent ones.
void compare_reads(const std::string& path, const sy::ini_document& ours, const std::set<std::string>& sections,
                   const std::set<std::string>& keys, std::string& failures, run_summary& summary) {
  std::set<std::string> all_sections = sections, all_keys = keys;
  all_sections.insert("absent");
  all_keys.insert("absent");
  for (const std::string& section : all_sections) {
    for (const std::string& key : all_keys) {
      ++summary.reads;
      const std::string our_text = ours.get_string(section, key, INI_DEFAULT_TEXT);
      const std::string their_text = platform_text(path, section, key);
      if (our_text != their_text) {
        if (known_difference(our_text, their_text)) ++summary.explained;
        else failures += "text [" + escaped(section) + "] " + escaped(key) + ": ours \"" + escaped(our_text) +
                         "\", platform \"" + escaped(their_text) + "\"\n";
      }
      const int our_int = ours.get_int(section, key, INI_DEFAULT_INT);
      const int their_int = platform_int(path, section, key);
      if (our_int != their_int)
        failures += "integer [" + escaped(section) + "] " + escaped(key) + ": ours " + std::to_string(our_int) +
                    ", platform " + std::to_string(their_int) + "\n";
    }
  }
}

// One seed: its file read through both, then one key written through both.
void check_seed(const temp_directory& dir, uint32_t seed, run_summary& summary) {
  generator random(seed);
  std::set<std::string> sections, keys;
  const std::string gbk_text = random.file(sections, keys);
  static const encoding encodings[] = {encoding::gbk,     encoding::gbk,     encoding::gbk,  encoding::gbk,
                                       encoding::utf16le, encoding::utf16le, encoding::utf8, encoding::utf16be};
  const encoding as = random.pick(encodings);
  const std::string bytes = encoded(gbk_text, as);

  const std::string path = dir / ("g" + std::to_string(seed) + ".ini");
  sy_test::write_bytes(path, bytes);
  sy::ini_document ours = sy::repair_then_load_ini(sy::wide_from_gbk(path)).document;
  ASSERT_EQ(ours.bytes(), bytes);
  std::string failures;
  compare_reads(path, ours, sections, keys, failures, summary);

  // A write through each; the platform then reads both files alike.
  const std::string section = random.chance(80) && !sections.empty()
                                  ? *std::next(sections.begin(), long(random.below(sections.size())))
                                  : std::string(random.pick(SECTION_NAMES));
  const std::string key = random.chance(70) && !keys.empty() ? *std::next(keys.begin(), long(random.below(keys.size())))
                                                             : std::string(random.pick(KEY_NAMES));
  static const char* const written_values[] = {"1", "0", "w_fox.ini", "255,00,128", "朔云", ""};
  const std::string value = random.pick(written_values);
  if (!section.empty() && section.find_first_of("[]=") == std::string::npos &&
      key.find_first_of("[]=") == std::string::npos) {
    ++summary.writes;
    ours.write_string(section, key, value);
    const std::string our_path = dir / ("o" + std::to_string(seed) + ".ini");
    ASSERT_EQ(sy_test::save_whole(sy::wide_from_gbk(our_path), ours.bytes()), 0u);
    const std::string their_path = dir / ("p" + std::to_string(seed) + ".ini");
    sy_test::write_bytes(their_path, bytes);
    WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), their_path.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, their_path.c_str());  // flush
    // The platform rewrites a whole file when it writes (names cut at a zero
    // byte, blanks dropped), so the other keys are compared with what it read
    // in the file before the write, not with its rewritten file.
    if (platform_text(our_path, section, key) != value || platform_text(their_path, section, key) != value)
      failures += "after writing [" + escaped(section) + "] " + escaped(key) + "=" + escaped(value) +
                  " the platform reads \"" + escaped(platform_text(our_path, section, key)) + "\" in ours, \"" +
                  escaped(platform_text(their_path, section, key)) + "\" in its own\n";
    for (const std::string& s : sections)
      for (const std::string& k : keys)
        if (platform_text(our_path, s, k) != platform_text(path, s, k) &&
            // the written key under another spelling, as the platform's own write shows
            !(platform_text(our_path, s, k) == value && platform_text(their_path, s, k) == value))
          failures += "after writing [" + escaped(section) + "] " + escaped(key) + ": [" + escaped(s) + "] " +
                      escaped(k) + " reads \"" + escaped(platform_text(our_path, s, k)) + "\", before \"" +
                      escaped(platform_text(path, s, k)) + "\"\n";
    // Never two encodings in one file: ours stays in the file's own.
    if (as != encoding::gbk) {
      EXPECT_EQ(ours.bytes().substr(0, 2), bytes.substr(0, 2)) << "seed " << seed;
    }
  }
  ++summary.files;
  EXPECT_TRUE(failures.empty()) << "seed " << seed << ", " << name_of(as) << " file:\n"
                                << escaped(bytes) << "\n--\n" << failures;
}

TEST(ini_generated, reads_and_writes_agree_with_the_platform) {
  temp_directory dir("sy_ini_gen_");
  run_summary summary;
  if (const char* one = std::getenv("SY_INI_SEED")) {
    check_seed(dir, uint32_t(std::strtoul(one, nullptr, 10)), summary);
    return;
  }
  constexpr uint32_t FILES = 400;
  for (uint32_t seed = 1; seed <= FILES && !HasFailure(); ++seed) check_seed(dir, seed, summary);
  std::printf("%d files, %d reads, %d writes compared; %d reads differ for a known reason\n", summary.files,
              summary.reads, summary.writes, summary.explained);
}

}  // namespace
