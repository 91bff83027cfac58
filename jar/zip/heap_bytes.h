#pragma once

#include <cstdint>
#include <string>

namespace jar {

// The memory a string holds beyond its own object: none while its text fits
// inside it, else its room and the terminating zero.
inline std::uint64_t heap_bytes(const std::string& text) {
  static const std::size_t kInside = std::string().capacity();
  return text.capacity() > kInside ? text.capacity() + 1 : 0;
}

}  // namespace jar
