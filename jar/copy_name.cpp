#include "jar/copy_name.h"

#include <span>

#include "jar/utf8.h"
#include "platform/fs.h"

namespace jar {
namespace {

bool is_valid_utf8(const std::string& text) {
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return to_valid_utf8(bytes) == text;
}

}  // namespace

std::string source_stem(const std::string& source_path) {
  const std::string name = platform::file_name_of(source_path);
  // "." and ".." name folders, not files.
  if (name.empty() || name == "." || name == "..") return "file";
  const std::size_t dot = name.rfind('.');
  std::string stem = (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
  return is_valid_utf8(stem) ? stem : "file";
}

std::string copy_name(const std::string& stem, std::uint64_t k) { return stem + "-" + std::to_string(k); }

std::string copy_path(const std::string& output_folder, const std::string& copy_name) {
  return platform::join_path(output_folder, copy_name + ".jar");
}

}  // namespace jar
