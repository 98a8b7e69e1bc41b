#include "common/command_line.h"

#include "common/conversions.h"

#include <type_traits>

namespace sy {

// The split works on bytes, which is safe on GBK text: a GBK trail byte lies
// in 0x40..0xFE, so it is never a separator (1..32) nor a double quote (0x22),
// and lead bytes are 0x81..0xFE.
namespace {

// Code units compare as unsigned values: every byte from 0x80 on, and every
// UTF-16 unit beyond ASCII, is an ordinary argument character.
template <typename Char>
std::vector<std::basic_string<Char>> split(std::basic_string_view<Char> line) {
  using view = std::basic_string_view<Char>;
  using unit = std::make_unsigned_t<Char>;
  const Char quote = Char('"');
  const Char two_quotes[] = {quote, quote};
  const size_t zero = line.find(Char(0));
  if (zero != view::npos) line = line.substr(0, zero);
  const auto is_separator = [](Char ch) {
    const unit code = static_cast<unit>(ch);
    return code >= 1 && code <= 32;
  };

  std::vector<std::basic_string<Char>> arguments;
  size_t pos = 0;
  for (;;) {
    for (;;) {
      while (pos < line.size() && is_separator(line[pos])) ++pos;
      if (line.compare(pos, 2, view(two_quotes, 2)) != 0) break;
      pos += 2;
    }
    if (pos >= line.size()) break;

    const size_t start = pos;
    while (pos < line.size() && !is_separator(line[pos])) {
      if (line[pos] == quote) {
        const size_t close = line.find(quote, pos + 1);
        pos = close == view::npos ? line.size() : close + 1;
      } else {
        ++pos;
      }
    }
    view argument = line.substr(start, pos - start);
    if (argument.size() >= 2 && argument.front() == quote && argument.back() == quote)
      argument = argument.substr(1, argument.size() - 2);
    arguments.emplace_back(argument);
  }
  return arguments;
}

template <typename Char>
std::basic_string<Char> argument_at(std::basic_string_view<Char> line, size_t index) {
  std::vector<std::basic_string<Char>> arguments = split(line);
  return index < arguments.size() ? std::move(arguments[index]) : std::basic_string<Char>();
}

}  // namespace

std::vector<std::string> split_command_line(std::string_view line) { return split(line); }
std::vector<std::wstring> split_command_line(std::wstring_view line) { return split(line); }

std::string command_line_argument(std::string_view line, size_t index) { return argument_at(line, index); }
std::wstring command_line_argument(std::wstring_view line, size_t index) { return argument_at(line, index); }

bool is_variant_98(std::string_view argument_1) { return argument_1 == "98"; }

int32_t command_line_window_from(std::string_view argument_2) { return digit_string_value(argument_2); }

}  // namespace sy
