#pragma once
// What the INI fuzz targets share. The 50 keys with their section and key
// names in GBK, as the programs have them. clang compiles the literals of the key table as UTF-8, whose bytes
// are no GBK text (a lead byte at a name's end would swallow the '=' after
// it), so the fuzz targets convert them with the C library's iconv.

#include "common/ini_document.h"
#include "common/schema.h"

#include <iconv.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace sy_fuzz {

struct gbk_key {
  std::string section, name;
};

inline std::string gbk_of(const char* utf8) {
  static const iconv_t to_gbk = iconv_open("GBK", "UTF-8");
  if (to_gbk == iconv_t(-1)) std::abort();
  std::string in = utf8, out(in.size() * 2 + 4, '\0');
  char* source = in.data();
  char* target = out.data();
  size_t source_left = in.size(), target_left = out.size();
  if (iconv(to_gbk, &source, &source_left, &target, &target_left) == size_t(-1)) std::abort();
  out.resize(out.size() - target_left);
  return out;
}

inline const std::vector<gbk_key>& gbk_keys() {
  static const std::vector<gbk_key> keys = [] {
    std::vector<gbk_key> list;
    for (const sy::key_info& key : sy::all_keys()) list.push_back({gbk_of(sy::section_name(key.sect)), gbk_of(key.name)});
    return list;
  }();
  return keys;
}

// The bytes a read skips around a value.
inline bool is_blank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\v' || ch == '\f' || ch == 0x1A; }

// A value as a read gives it back: no blanks at its ends, and no quotes
// around it (a read would drop them), so the last one becomes 'x'.
inline std::string without_what_a_read_drops(std::string value) {
  while (!value.empty() && is_blank(value.back())) value.pop_back();
  size_t first = 0;
  while (first < value.size() && is_blank(value[first])) ++first;
  value.erase(0, first);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value.back() = 'x';
  return value;
}

// What the 50 keys read as, text and integer.
inline std::vector<std::string> read_all(const sy::ini_document& doc) {
  std::vector<std::string> values;
  for (const gbk_key& key : gbk_keys()) {
    values.push_back(doc.get_string(key.section, key.name, "\x01none"));
    values.push_back(std::to_string(doc.get_int(key.section, key.name, 0x7A7A7A7A)));
  }
  return values;
}

}  // namespace sy_fuzz
