#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "zip/error.h"

namespace jar {

// The bytes an archive is read from, at any offset and from any thread at
// once: a file on the desktop, bytes in memory in a browser.
class ByteSource {
 public:
  virtual ~ByteSource() = default;

  virtual Result<std::uint64_t> size() const = 0;
  // Fills `into` from `offset` until it is full or the bytes end, and says
  // how many it read: fewer than asked only at the end.
  virtual Result<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> into) const = 0;
};

// Bytes in memory, which must outlive the source.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  Result<std::uint64_t> size() const override { return std::uint64_t{bytes_.size()}; }
  Result<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> into) const override;

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace jar
