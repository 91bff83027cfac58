#pragma once

#include <cstdint>
#include <span>
#include <optional>
#include <string>
#include <string_view>

namespace jar {

// Decodes bytes as UTF-8 without failing: well-formed text passes unchanged and
// each maximal ill-formed subpart becomes one U+FFFD.
std::string to_valid_utf8(std::span<const std::uint8_t> bytes);
// The same for text whose bytes may not be UTF-8, such as a path, so that a
// message can carry it.
std::string to_valid_utf8(std::string_view text);

// The code points of well-formed UTF-8; empty when any part is ill-formed.
std::optional<std::u32string> decode_utf8(std::string_view text);

// The first character of a non-empty text and the bytes it takes: a maximal
// ill-formed subpart is one U+FFFD.
struct FirstCharacter {
  char32_t code_point;
  std::size_t bytes;
};
FirstCharacter first_character(std::string_view text);

}  // namespace jar
