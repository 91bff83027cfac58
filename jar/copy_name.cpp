/*
 * Builds the names of numbered copies from the source's file name, and reads the number back out
 * of such a name. For k from 1, copy_number accepts just what copy_name gives with ".jar" added,
 * so the two must change together.
 */
#include "jar/copy_name.h"

#include <charconv>
#include <span>

#include "jar/last_extension.h"
#include "jar/utf8.h"
#include "platform/fs.h"

namespace jar {
namespace {

bool is_valid_utf8(const std::string& text) {
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  // Text is valid when the conversion leaves it unchanged.
  return to_valid_utf8(bytes) == text;
}

}  // namespace

std::string source_stem(const std::string& source_path) {
  const std::string name = platform::file_name_of(source_path);
  // "." and ".." name folders, not files.
  if (name.empty() || name == "." || name == "..") return "file";
  const std::string stem(without_last_extension(name));
  return is_valid_utf8(stem) ? stem : "file";
}

std::string copy_name(const std::string& stem, std::uint64_t k) { return stem + "-" + std::to_string(k); }

std::optional<std::uint64_t> copy_number(const std::string& stem, std::string_view file_name) {
  constexpr std::string_view kJar = ".jar";
  if (!file_name.starts_with(stem)) return std::nullopt;
  file_name.remove_prefix(stem.size());
  if (!file_name.starts_with('-') || !file_name.ends_with(kJar)) return std::nullopt;
  // The two checks above guarantee at least five characters, so the length cannot wrap: "-12.jar"
  // gives "12", "-.jar" gives nothing.
  const std::string_view digits = file_name.substr(1, file_name.size() - 1 - kJar.size());
  // to_string writes no sign and no leading zero.
  if (digits.empty() || digits.front() < '1' || digits.front() > '9') return std::nullopt;
  std::uint64_t k = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), k);
  // Refuses a number too large for 64 bits, and digits followed by anything else, as in "12a".
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return k;
}

}  // namespace jar
