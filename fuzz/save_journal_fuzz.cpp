// A save's journal on any bytes: a trailer is read back or refused, never a
// crash; one that is read back judges any file without reading past what it
// is given, and calls the file untouched or whole only when it is.
// Input: two bytes that say how long the file is (little-endian), the
// journal, then the file.

#include "common/save_journal.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
  const size_t file_size = std::min<size_t>(size_t(data[0] | data[1] << 8), input.size());
  const std::string_view journal = input.substr(0, input.size() - file_size);
  const std::string_view file = input.substr(input.size() - file_size);
  if (journal.size() < 16) return 0;
  const uint64_t length = sy::trailer_length(journal.substr(journal.size() - 16), journal.size());
  if (length == 0) return 0;
  const auto trailer = sy::parse_trailer(journal.substr(journal.size() - length), journal.size());
  if (!trailer) return 0;
  check(trailer->old_size + length == journal.size());
  const std::string_view old = journal.substr(0, trailer->old_size);
  sy::journal_judge judge(*trailer, file.size());
  for (size_t at = 0; judge.size_fits() && at < file.size(); at += sy::JOURNAL_BLOCK) {
    if (!judge.add(at, file.substr(at, sy::JOURNAL_BLOCK), at < old.size() ? old.substr(at, sy::JOURNAL_BLOCK) : ""))
      break;
  }
  const sy::journal_verdict verdict = judge.verdict();
  if (verdict == sy::journal_verdict::old_content) check(file == old);
  return 0;
}
