/*
 * Builds the paths of the input method's files from its install directory. Registry text is cut at
 * its first zero byte within the buffer size. The settings path and the skin pattern append a
 * backslash and a fixed name. The wide overloads call the narrow ones with an empty directory and
 * widen the ASCII suffix, so both forms give the same names.
 */
#include "common/install_paths.h"

#include "common/schema.h"

#include <algorithm>
#include <cstring>

namespace sy {

const char* registry_value_name(bool variant_98) { return variant_98 ? "系统目录98" : "系统目录"; }

std::string registry_text_from_buffer(const char* data, size_t size) {
  if (data == nullptr) return std::string();
  // Clamping before memchr keeps the search inside the buffer even when the caller reports more
  // bytes: a size of 300 with no zero yields 260 bytes.
  size = std::min(size, REGISTRY_BUFFER_SIZE);
  const void* zero = std::memchr(data, 0, size);
  return std::string(data, zero ? static_cast<const char*>(zero) - data : size);
}

std::string settings_path_for(std::string_view install_directory) {
  std::string path(install_directory);
  path += '\\';
  path += SETTINGS_FILE_NAME;
  return path;
}

std::string skin_pattern_for(std::string_view install_directory) {
  std::string pattern(install_directory);
  pattern += "\\skin\\*.ini";
  return pattern;
}

namespace {

// The file names here are ASCII, the same in every encoding.
std::wstring widened_ascii(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

}  // namespace

std::wstring settings_path_for(std::wstring_view install_directory) {
  // An empty directory makes the narrow overload return just the backslash and the file name, so
  // prepending the wide directory matches the narrow result.
  return std::wstring(install_directory) + widened_ascii(settings_path_for(std::string_view()));
}

std::wstring skin_pattern_for(std::wstring_view install_directory) {
  return std::wstring(install_directory) + widened_ascii(skin_pattern_for(std::string_view()));
}

}  // namespace sy
