/*
 * Builds and checks recovery copies laid out as a fixed little-endian header, the path as UTF-16
 * units, then the payload. make_recovery_copy reserves the header's room, appends the payload and
 * lets seal_recovery_copy fill the header in place, lengths and checksum included.
 * open_recovery_copy undoes this, checking magic, version, part, lengths and checksum before it
 * hands back views into the bytes it was given. The payload helpers pack a text as UTF-16 and a
 * base as the tail's length, the tail and the merge base's bytes.
 */
#include "editor/core/recovery_copy.h"

#include <cstring>

namespace sy {
namespace {

constexpr char MAGIC[8] = {'S', 'Y', 'R', 'E', 'C', 'O', 'V', '\0'};
// magic, version, part, load id, time, path length (UTF-16 units), payload length, checksum
constexpr size_t FIXED_HEADER = 8 + 4 + 4 + 8 + 8 + 8 + 8 + 8;
// The checksum fills the header's last eight bytes, at offset 48, just before the path.
constexpr size_t CHECKSUM_AT = FIXED_HEADER - 8;

// Lowest byte first, so the stored form does not depend on the host's byte order; the readers
// below rebuild the value from the highest byte down.
void put_u32(char* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = char(value >> (8 * i));
}
void put_u64(char* out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out[i] = char(value >> (8 * i));
}
uint32_t get_u32(const char* in) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | uint8_t(in[i]);
  return value;
}
uint64_t get_u64(const char* in) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | uint8_t(in[i]);
  return value;
}

// A checksum over a large payload, eight bytes a step, that catches a
// damaged copy; the copies are written whole or not at all, so it guards
// against the disk, not against a half-written file. It and the key below
// are not hash64: copies that an earlier version left on a user's disk are
// found and read by exactly these two functions, so they stay as they are.
uint64_t checksum(std::string_view a, std::string_view b) {
  uint64_t value = 0x84222325CBF29CE4ull;
  auto add = [&value](std::string_view bytes) {
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
      uint64_t word;
      std::memcpy(&word, bytes.data() + i, 8);
      value = (value ^ word) * 0x100000001B3ull;
      value ^= value >> 31;
    }
    for (; i < bytes.size(); ++i) value = (value ^ uint8_t(bytes[i])) * 0x100000001B3ull;
    // The length is mixed in after each part, so where path ends and payload begins enters the
    // value as well.
    value ^= bytes.size();
  };
  add(a);
  add(b);
  return value;
}

void append_units(std::string& out, std::u16string_view units) {
  const size_t at = out.size();
  // Two bytes per unit, low byte first, with the string resized once rather than grown unit by
  // unit.
  out.resize(at + 2 * units.size());
  char* p = &out[at];
  for (char16_t u : units) {
    *p++ = char(u & 0xFF);
    *p++ = char(u >> 8);
  }
}

std::u16string units_from(std::string_view bytes) {
  // An odd last byte is dropped by the division; text_from_payload refuses odd lengths before it
  // gets here.
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = char16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
  }
  return units;
}

}  // namespace

std::string recovery_key(std::u16string_view normalised_path) {
  uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a over the UTF-16 units
  for (char16_t u : normalised_path) {
    // Each unit goes in as two bytes, low then high, so the key depends only on the path's units
    // and not on the host.
    hash = (hash ^ (u & 0xFF)) * 0x100000001B3ull;
    hash = (hash ^ (u >> 8)) * 0x100000001B3ull;
  }
  static const char DIGITS[] = "0123456789abcdef";
  std::string key(16, '0');
  // Filled from the last digit backwards, four bits at a time, so the key is the hash in hex, most
  // significant digit first, padded with zeros to sixteen.
  for (int i = 15; i >= 0; --i, hash >>= 4) key[size_t(i)] = DIGITS[hash & 0xF];
  return key;
}

size_t recovery_header_size(std::u16string_view path) { return FIXED_HEADER + 2 * path.size(); }

void seal_recovery_copy(std::string& copy, recovery_part part, uint64_t load_id, uint64_t time,
                        std::u16string_view path) {
  // The caller's copy must already hold at least this many bytes with the payload after them;
  // whatever follows the header is taken as the payload and its length.
  const size_t header = recovery_header_size(path);
  std::string path_bytes;
  append_units(path_bytes, path);
  char* p = &copy[0];
  std::memcpy(p, MAGIC, 8);
  put_u32(p + 8, RECOVERY_FORMAT_VERSION);
  put_u32(p + 12, uint32_t(part));
  put_u64(p + 16, load_id);
  put_u64(p + 24, time);
  put_u64(p + 32, path.size());
  put_u64(p + 40, copy.size() - header);
  std::memcpy(p + FIXED_HEADER, path_bytes.data(), path_bytes.size());
  // Written last, once the path bytes stand in place; the value is computed over the path bytes
  // and the payload only.
  put_u64(p + CHECKSUM_AT, checksum(path_bytes, std::string_view(copy).substr(header)));
}

std::string make_recovery_copy(recovery_part part, uint64_t load_id, uint64_t time, std::u16string_view path,
                               std::string_view payload) {
  std::string copy(recovery_header_size(path), '\0');
  copy.append(payload);
  seal_recovery_copy(copy, part, load_id, time, path);
  return copy;
}

std::optional<recovery_copy> open_recovery_copy(std::string_view bytes) {
  // The whole fixed header must be present before any of its fields is read.
  if (bytes.size() < FIXED_HEADER || std::memcmp(bytes.data(), MAGIC, 8) != 0) return std::nullopt;
  const char* p = bytes.data();
  if (get_u32(p + 8) != RECOVERY_FORMAT_VERSION) return std::nullopt;
  const uint32_t part = get_u32(p + 12);
  if (part != uint32_t(recovery_part::text) && part != uint32_t(recovery_part::base)) return std::nullopt;
  const uint64_t path_units = get_u64(p + 32);
  const uint64_t payload_size = get_u64(p + 40);
  const uint64_t room = bytes.size() - FIXED_HEADER;
  // Each length on its own first, so that no sum can wrap around.
  if (path_units > room / 2 || payload_size > room || 2 * path_units + payload_size != room) return std::nullopt;
  // The size_t casts keep the value because both lengths were bounded by room, which came from a
  // size_t.
  const std::string_view path_bytes = bytes.substr(FIXED_HEADER, size_t(2 * path_units));
  const std::string_view payload = bytes.substr(FIXED_HEADER + path_bytes.size());
  if (get_u64(p + CHECKSUM_AT) != checksum(path_bytes, payload)) return std::nullopt;
  recovery_copy copy;
  copy.part = recovery_part(part);
  copy.load_id = get_u64(p + 16);
  copy.time = get_u64(p + 24);
  copy.path = units_from(path_bytes);
  // A view into bytes: the caller has to keep those bytes alive for as long as the copy's payload
  // is used.
  copy.payload = payload;
  return copy;
}

void append_text_payload(std::string& out, std::u16string_view text) { append_units(out, text); }

std::optional<std::u16string> text_from_payload(std::string_view payload) {
  if (payload.size() % 2 != 0) return std::nullopt;
  return units_from(payload);
}

std::string base_payload(std::string_view tail, std::string_view merge_base_bytes) {
  // Example: a three-byte tail gives eight length bytes, the three tail bytes, then the merge
  // base's bytes.
  std::string payload(8, '\0');
  put_u64(&payload[0], tail.size());
  payload.append(tail);
  payload.append(merge_base_bytes);
  return payload;
}

std::optional<base_parts> split_base_payload(std::string_view payload) {
  if (payload.size() < 8) return std::nullopt;
  const uint64_t tail_size = get_u64(payload.data());
  // Compared with the bytes after the length field, so a length larger than the payload gives
  // nullopt instead of a slice past its end; the merge base is whatever follows the tail, possibly
  // nothing.
  if (tail_size > payload.size() - 8) return std::nullopt;
  return base_parts{payload.substr(8, size_t(tail_size)), payload.substr(8 + size_t(tail_size))};
}

}  // namespace sy
