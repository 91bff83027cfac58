#include "midlet/copy_name.h"

#include <charconv>
#include <cstdio>

#include "zip/utf8.h"

namespace jar {
namespace {

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Characters that would break a manifest or JAD line, or a file name: C0,
// DEL and C1.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

void append_escaped(std::string& out, std::string_view bytes) {
  for (char byte : bytes) {
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(byte));
    out += escaped;
  }
}

// The stem as text that stays on one line and tells every source name apart:
// each byte that is not part of UTF-8, and each control character, becomes
// "%XX"; a "%" that would read as such an escape becomes "%25". Nothing else
// changes, so names that are plain text keep their look.
std::string escaped_stem(std::string_view stem) {
  std::string out;
  while (!stem.empty()) {
    const FirstCharacter c = first_character(stem);
    const std::string_view bytes = stem.substr(0, c.bytes);
    const bool ill_formed = c.code_point == 0xFFFD && bytes != "\xEF\xBF\xBD";
    const bool like_escape = bytes == "%" && stem.size() >= 3 && is_hex_digit(stem[1]) && is_hex_digit(stem[2]);
    if (ill_formed || is_control(c.code_point) || like_escape) {
      append_escaped(out, bytes);
    } else {
      out += bytes;
    }
    stem.remove_prefix(c.bytes);
  }
  return out;
}

}  // namespace

std::string_view without_last_extension(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? file_name : file_name.substr(0, dot);
}

std::string source_stem(std::string_view file_name) {
  // "." and ".." name folders, not files.
  if (file_name.empty() || file_name == "." || file_name == "..") return "file";
  return escaped_stem(without_last_extension(file_name));
}

std::string copy_name(const std::string& stem, std::uint64_t k) { return stem + "-" + std::to_string(k); }

std::optional<std::uint64_t> copy_number(const std::string& stem, std::string_view file_name) {
  constexpr std::string_view kJar = ".jar";
  if (!file_name.starts_with(stem)) return std::nullopt;
  file_name.remove_prefix(stem.size());
  if (!file_name.starts_with('-') || !file_name.ends_with(kJar)) return std::nullopt;
  const std::string_view digits = file_name.substr(1, file_name.size() - 1 - kJar.size());
  // to_string writes no sign and no leading zero.
  if (digits.empty() || digits.front() < '1' || digits.front() > '9') return std::nullopt;
  std::uint64_t k = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), k);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return k;
}

}  // namespace jar
