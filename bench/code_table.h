#pragma once
// A generated user code table for the benchmarks: the same bytes every run.

#include <cstddef>
#include <random>
#include <string>

namespace sy_bench {

// Common characters; the literal is compiled to GBK, two bytes each.
inline const std::string CHARACTER_POOL =
    "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说"
    "产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使"
    "点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明"
    "看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通并提直题党程展五果料"
    "象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计别她手角期根论运农指"
    "几九区强放决西被干做必战先回则任取据处队南给色光门即保治北造百规热领七海口东导器压志世金增争济阶"
    "油思术极交受联什认六共权收证改清己美再采转更单风切打白教速花带安场身车例真务具万每目至达走积示议"
    "声报斗完类八离华名确才科张信马节话米整空元况今集温传土许步群广石记需段研界拉林律叫且究观越织装影"
    "算低持音众书布复容儿须际商非验连断深难近矿千周委素技备半办青省列习响约支般史感劳便团往酸历市克何"
    "朔云汉字词组输入法码表短语";

// A user code table of about `size` bytes: lines "code 汉字词组" with a code of
// one to four letters and a phrase of one to four characters.
inline std::string code_table(size_t size) {
  std::mt19937 rng(1);
  const size_t characters = CHARACTER_POOL.size() / 2;
  std::string s;
  s.reserve(size + 32);
  while (s.size() < size) {
    for (unsigned i = 0, n = 1 + rng() % 4; i < n; ++i) s += char('a' + rng() % 25);
    s += ' ';
    for (unsigned i = 0, n = 1 + rng() % 4; i < n; ++i) s.append(CHARACTER_POOL, 2 * (rng() % characters), 2);
    s += "\r\n";
  }
  return s;
}

}  // namespace sy_bench
