#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jar/error.h"
#include "platform/clock.h"

struct libdeflate_compressor;

namespace jar {

// Writes a ZIP archive into a byte buffer in memory, one whole entry at a time:
// local header, raw Deflate data at level 6, then the CRC-32 and sizes patched
// into the local header (no data descriptor). finish() adds the central
// directory and end records and hands the buffer over.
class ZipWriter {
 public:
  ZipWriter();
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // mtime is the entry's modification time in UTC; a year outside 1980..2107
  // is stored as 1980-01-01 00:00:00.
  Result<Ok> add_entry(std::string_view name, const platform::UtcTime& mtime,
                       std::span<const std::uint8_t> contents);
  Result<std::vector<std::uint8_t>> finish();
};

}  // namespace jar
