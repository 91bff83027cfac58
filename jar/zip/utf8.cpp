#include "zip/utf8.h"

namespace jar {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Length of the well-formed sequence at the start of `rest`, or the length of
// its maximal ill-formed subpart as a negative number (always at least 1).
int sequence_length(std::span<const std::uint8_t> rest) {
  std::uint8_t lead = rest[0];
  if (lead < 0x80) return 1;
  int length;
  std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return -1;
  }
  for (int i = 1; i < length; ++i) {
    if (static_cast<std::size_t>(i) >= rest.size()) return -i;
    std::uint8_t byte = rest[static_cast<std::size_t>(i)];
    bool fits = i == 1 ? (byte >= low && byte <= high) : (byte >= 0x80 && byte <= 0xBF);
    if (!fits) return -i;
  }
  return length;
}

// The code point of one well-formed sequence.
char32_t value_of(std::span<const std::uint8_t> sequence) {
  // The lead byte keeps 7, 5, 4 or 3 value bits; each continuation byte 6.
  constexpr std::uint8_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t code_point = sequence[0] & kLeadBits[sequence.size()];
  for (std::size_t i = 1; i < sequence.size(); ++i) code_point = (code_point << 6) | (sequence[i] & 0x3F);
  return code_point;
}

}  // namespace

std::string to_valid_utf8(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    int length = sequence_length(bytes.subspan(at));
    if (length > 0) {
      text.append(reinterpret_cast<const char*>(bytes.data() + at), static_cast<std::size_t>(length));
      at += static_cast<std::size_t>(length);
    } else {
      text += kReplacement;
      at += static_cast<std::size_t>(-length);
    }
  }
  return text;
}

std::string to_valid_utf8(std::string_view text) {
  return to_valid_utf8(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

FirstCharacter first_character(std::string_view text) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  const int length = sequence_length(bytes);
  if (length < 0) return {U'\uFFFD', static_cast<std::size_t>(-length)};
  return {value_of(bytes.first(static_cast<std::size_t>(length))), static_cast<std::size_t>(length)};
}

std::optional<std::u32string> decode_utf8(std::string_view text) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  std::u32string code_points;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const int length = sequence_length(bytes.subspan(at));
    if (length < 0) return std::nullopt;
    code_points += value_of(bytes.subspan(at, static_cast<std::size_t>(length)));
    at += static_cast<std::size_t>(length);
  }
  return code_points;
}

}  // namespace jar
