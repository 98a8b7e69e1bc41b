#pragma once
// The 50 keys with their section and key names in GBK, as the programs have
// them. clang compiles the literals of the key table as UTF-8, whose bytes
// are no GBK text (a lead byte at a name's end would swallow the '=' after
// it), so the fuzz targets convert them with the C library's iconv.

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

}  // namespace sy_fuzz
