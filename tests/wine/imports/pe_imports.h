#pragma once
// The functions a Windows executable imports by name, read from its file:
// 32-bit (PE32) and 64-bit (PE32+) images alike.
#include <optional>
#include <string>
#include <vector>

namespace sy_test {

struct imported_function {
  std::string dll;       // as the import table names it, in lower case
  std::string function;  // "" for an import by ordinal
};

struct pe_imports {
  bool pe32_plus = false;
  std::vector<imported_function> functions;
};

// nullopt when the bytes are no executable image this reader understands.
std::optional<pe_imports> read_pe_imports(const std::string& image);

}  // namespace sy_test
