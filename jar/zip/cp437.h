#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace jar {

// Decodes a name stored in IBM code page 437, the ZIP default when flag bit 11
// is clear: bytes below 0x80 are ASCII, the others map through the IBM table.
// Every byte has a character, so this never fails.
std::string cp437_to_utf8(std::span<const std::uint8_t> bytes);

}  // namespace jar
