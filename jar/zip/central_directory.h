#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zip/archive_file.h"
#include "zip/error.h"
#include "zip/zip_format.h"
#include "zip/zip_records.h"

namespace jar {

// The steps that find an archive's central directory and read it header by
// header: the reader takes its entries from them, and the check for our
// writer's layout the bytes it compares.

// Where the central directory lies, as the end records tell it.
struct CentralDirectoryLocation {
  std::uint64_t start;    // moved by the shift
  std::uint64_t size;     // as recorded
  std::uint64_t entries;  // as recorded
  // The bytes that stand before the archive, which move every recorded position.
  std::uint64_t shift;
  std::uint64_t end_record_position;
  // Where the ZIP64 end record was found, when a locator points to one.
  std::optional<std::uint64_t> zip64_end_record_position;
};

// Finds the end record (searched backwards through the longest comment it can
// have), the ZIP64 locator right before it and the ZIP64 end record it points
// to. The bytes read for the search stay with the file for later reads.
Result<CentralDirectoryLocation> locate_central_directory(ArchiveFile& file, std::uint64_t file_size);

// One central header: its fixed part, as bytes and as fields, and the bytes
// of its name, extra field and comment, valid until the next header is read.
struct CentralRecord {
  std::array<std::uint8_t, kCentralHeaderSize> fixed_bytes;
  CentralHeader fixed;
  std::span<const std::uint8_t> variable;  // name, extra field and comment

  std::span<const std::uint8_t> name() const { return variable.first(fixed.name_length); }
  std::span<const std::uint8_t> extra() const {
    return variable.subspan(fixed.name_length, fixed.extra_length);
  }
};

// The central directory read in order: one large read, refilled only when a
// header runs past what the recorded size promised.
class CentralDirectoryReader {
 public:
  CentralDirectoryReader(const ArchiveFile& file, std::uint64_t file_size,
                         const CentralDirectoryLocation& location);

  // The next header; a wrong signature or a file that ends first fails.
  Result<CentralRecord> next();

 private:
  Result<std::span<const std::uint8_t>> take(std::size_t n);
  Result<Ok> refill(std::size_t n);

  const ArchiveFile& file_;
  std::uint64_t file_size_;
  std::uint64_t next_;  // file position just after the buffered bytes
  std::size_t first_read_;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0;
};

}  // namespace jar
