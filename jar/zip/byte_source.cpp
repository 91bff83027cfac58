/*
 * Serves reads from a span in memory, cutting each at the end of the bytes.
 */
#include "zip/byte_source.h"

#include <algorithm>

namespace jar {

Result<std::size_t> MemorySource::read_at(std::uint64_t offset, std::span<std::uint8_t> into) const {
  // Also keeps the subtraction below from wrapping.
  if (offset >= bytes_.size()) return std::size_t{0};
  const std::size_t count = std::min(into.size(), bytes_.size() - static_cast<std::size_t>(offset));
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), count, into.begin());
  return count;
}

}  // namespace jar
