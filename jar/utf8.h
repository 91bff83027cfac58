#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace jar {

// Decodes bytes as UTF-8 without failing: well-formed text passes unchanged and
// each maximal ill-formed subpart becomes one U+FFFD.
std::string to_valid_utf8(std::span<const std::uint8_t> bytes);

}  // namespace jar
