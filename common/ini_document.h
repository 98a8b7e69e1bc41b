#pragma once
// The settings file in memory. Read once, answered from memory, changed in
// memory and written back whole, byte for byte except for the lines a write
// changes. Reads follow the Windows private-profile rules; see
// ini_document.cpp for the exact syntax.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sy {

// A text read returns at most this many bytes (GetPrivateProfileStringA into
// a buffer of 260).
inline constexpr size_t INI_TEXT_LIMIT = 259;

// How the file's text is stored. The platform's profile functions take a
// file that begins with a byte-order mark for the encoding the mark names
// (EF BB BF, FF FE, FE FF), and every other file for the ANSI code page,
// GBK here; they write a file back in the encoding they found it in.
enum class ini_encoding { ansi, utf8, utf16le, utf16be };

// GBK text to and from UTF-16, for the files in a Unicode encoding: the
// program's names and values are GBK whatever the file holds. The portable
// core has no GBK table of its own; the Win32 adapter passes one that names
// code page 936.
class ini_text_converter {
 public:
  virtual ~ini_text_converter() = default;
  virtual std::u16string units_from_gbk(std::string_view gbk) const = 0;
  // A character that GBK cannot hold becomes '?', as the platform's
  // conversion makes it.
  virtual std::string gbk_from_units(std::u16string_view units) const = 0;
};

class ini_document {
 public:
  // Any bytes at all, including none (a missing file); never fails. The
  // converter (which must outlive the document) serves files in a Unicode
  // encoding; without one only their ASCII text can be read or written
  // (other characters read as '?' and are written as U+FFFD).
  static ini_document from_bytes(std::string bytes, const ini_text_converter* converter = nullptr);

  ini_encoding encoding() const { return encoding_; }

  // The current content, exactly.
  const std::string& bytes() const { return bytes_; }

  // True once a write has changed the bytes.
  bool modified() const { return modified_; }

  // The key's value, or default_text when the section or key is absent; cut
  // to INI_TEXT_LIMIT bytes (the default too).
  std::string get_string(std::string_view section, std::string_view key, std::string_view default_text) const;

  // default_value when the section or key is absent or the value is empty;
  // otherwise the signed number at the start of the value (0 when it has
  // none), wrapping in 32 bits; ini_document.cpp gives the details.
  int32_t get_int(std::string_view section, std::string_view key, int32_t default_value) const;

  // Sets the key to the value: an existing key keeps its line (now
  // "key=value"), a new key goes after the last line of its section that is
  // neither blank nor a comment, a new section goes at the end. New lines
  // take the file's own line end (CR LF for a file that has none). The value
  // is cut before its first CR, LF or zero byte; in it, bytes that are no
  // GBK character become '?', as the platform writes them. A file in a
  // Unicode encoding gets the new text in that encoding, after its
  // byte-order mark.
  void write_string(std::string_view section, std::string_view key, std::string_view value);

 private:
  std::string bytes_;
  ini_encoding encoding_ = ini_encoding::ansi;
  const ini_text_converter* converter_ = nullptr;
  bool modified_ = false;
};

}  // namespace sy
