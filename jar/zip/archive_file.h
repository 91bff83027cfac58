#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "zip/byte_source.h"
#include "zip/error.h"

namespace jar {

// The source as the reader reads it. The search for the end record reads
// the file's last bytes (up to 64 KiB and the end record) in any case; they
// are kept, and a later read that falls inside them is served from memory. A
// JAR that small, as most MIDlets are, is then read from the system once per
// opening, instead of twice for every entry.
class ArchiveFile {
 public:
  explicit ArchiveFile(std::unique_ptr<const ByteSource> source) : source_(std::move(source)) {}

  Result<std::uint64_t> size() const { return source_->size(); }
  // As ByteSource::read_at: until the span is full or the bytes end.
  Result<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> into) const;
  // Fills `into` from `offset`; a file that ends first fails.
  Result<Ok> read_exact(std::uint64_t offset, std::span<std::uint8_t> into) const;
  // Reads the last `bytes` bytes of the file, which is `file_size` long (all
  // of it when shorter), and keeps them for later reads. Gives them back;
  // fewer than asked only when the file has shrunk since its size was taken.
  Result<std::span<const std::uint8_t>> read_tail(std::uint64_t file_size, std::uint64_t bytes);

 private:
  std::unique_ptr<const ByteSource> source_;
  std::uint64_t tail_start_ = 0;
  std::vector<std::uint8_t> tail_;
};

}  // namespace jar
