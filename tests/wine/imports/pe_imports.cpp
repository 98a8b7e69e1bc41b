/*
 * Parses a PE image held in memory and lists the functions it imports from each DLL, along with
 * whether the image is PE32 or PE32+. image_reader does every bounds-checked little-endian read
 * and throws out_of_range when a read would run past the end. read_pe_imports walks the DOS
 * header, the COFF header, the optional header and the section table. It maps each import address
 * to a file offset through the sections. Any out_of_range thrown along the way turns into nullopt
 * rather than a partial result.
 */
#include "tests/wine/imports/pe_imports.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <stdexcept>

namespace sy_test {
namespace {

// Little-endian reads that refuse to run past the end.
class image_reader {
 public:
  // Holds only a reference, so the string must outlive the reader.
  explicit image_reader(const std::string& bytes) : bytes_(bytes) {}

  // Compares size against the room left instead of computing offset + size, so a huge offset
  // cannot wrap past the check.
  bool fits(uint64_t offset, uint64_t size) const { return offset <= bytes_.size() && size <= bytes_.size() - offset; }
  uint64_t read(uint64_t offset, int size) const {
    if (!fits(offset, uint64_t(size))) throw std::out_of_range("image");
    uint64_t value = 0;
    // Assembles the value from the last byte down; for example, the bytes 4D 5A read as 0x5A4D.
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes_[size_t(offset) + size_t(i)]);
    return value;
  }
  std::string text(uint64_t offset) const {
    // An offset equal to the size passes here, but then find returns npos and the next check
    // throws.
    if (!fits(offset, 0)) throw std::out_of_range("image");
    const size_t end = bytes_.find('\0', size_t(offset));
    if (end == std::string::npos) throw std::out_of_range("image");
    return bytes_.substr(size_t(offset), end - size_t(offset));
  }

 private:
  const std::string& bytes_;
};

struct section {
  uint64_t address, size, file_offset, file_size;
};

}  // namespace

// The function-try-block turns every out_of_range from the reads or from offset_of into nullopt,
// for example for a truncated file.
std::optional<pe_imports> read_pe_imports(const std::string& image) try {
  const image_reader r(image);
  if (r.read(0, 2) != 0x5A4D) return std::nullopt;  // "MZ"
  const uint64_t pe = r.read(0x3C, 4);
  if (r.read(pe, 4) != 0x00004550) return std::nullopt;  // "PE\0\0"
  const uint64_t coff = pe + 4;
  const uint64_t section_count = r.read(coff + 2, 2);
  const uint64_t optional_size = r.read(coff + 16, 2);
  const uint64_t optional = coff + 20;

  pe_imports result;
  const uint64_t magic = r.read(optional, 2);
  if (magic != 0x10B && magic != 0x20B) return std::nullopt;
  result.pe32_plus = magic == 0x20B;
  // The data directories start 96 bytes into a PE32 optional header and 112 bytes into a PE32+
  // one. Each entry is 8 bytes, so entry 1 starts at +8.
  const uint64_t directories = optional + (result.pe32_plus ? 112 : 96);
  const uint64_t import_address = r.read(directories + 8, 4);  // directory 1: imports

  std::vector<section> sections;
  for (uint64_t i = 0, at = optional + optional_size; i < section_count; ++i, at += 40)
    sections.push_back({r.read(at + 12, 4), r.read(at + 8, 4), r.read(at + 20, 4), r.read(at + 16, 4)});
  const auto offset_of = [&](uint64_t address) -> uint64_t {
    for (const section& s : sections) {
      // A section may occupy more memory than file bytes or the reverse, so an address counts as
      // inside the section if it falls within the larger of the two.
      const uint64_t span = std::max(s.size, s.file_size);
      if (address >= s.address && address < s.address + span) return s.file_offset + (address - s.address);
    }
    throw std::out_of_range("address outside every section");
  };
  // With no import directory, the result still carries the image width but lists no functions.
  if (import_address == 0) return result;

  const int thunk_size = result.pe32_plus ? 8 : 4;
  // The top bit of a thunk marks an import by ordinal: bit 31 for 4-byte thunks, bit 63 for 8-byte
  // ones.
  const uint64_t by_ordinal = uint64_t(1) << (thunk_size * 8 - 1);
  for (uint64_t descriptor = offset_of(import_address);; descriptor += 20) {
    const uint64_t names = r.read(descriptor, 4), dll_name = r.read(descriptor + 12, 4), bound = r.read(descriptor + 16, 4);
    if (names == 0 && dll_name == 0 && bound == 0) break;
    std::string dll = r.text(offset_of(dll_name));
    std::transform(dll.begin(), dll.end(), dll.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // Walks the name list if the descriptor has one, otherwise the second list.
    for (uint64_t thunk = offset_of(names ? names : bound);; thunk += uint64_t(thunk_size)) {
      const uint64_t entry = r.read(thunk, thunk_size);
      if (entry == 0) break;
      // The +2 skips the hint that precedes each name.
      result.functions.push_back({dll, entry & by_ordinal ? std::string() : r.text(offset_of(entry & 0x7FFFFFFF) + 2)});
    }
  }
  return result;
} catch (const std::out_of_range&) {
  return std::nullopt;
}

}  // namespace sy_test
