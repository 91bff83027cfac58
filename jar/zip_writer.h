#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jar/error.h"
#include "jar/zip_records.h"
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
  // is stored as 1980-01-01 00:00:00. Contents or Deflate data beyond
  // 0xFFFFFFFF bytes fail with "Large file option has not been set" and close
  // the writer; a name beyond 65,535 bytes fails with "File name is too long".
  Result<Ok> add_entry(std::string_view name, const platform::UtcTime& mtime,
                       std::span<const std::uint8_t> contents);
  Result<std::vector<std::uint8_t>> finish();

 private:
  // Appends the entry's raw Deflate stream at the end of the buffer.
  void put_deflated(std::span<const std::uint8_t> contents);

  libdeflate_compressor* compressor_;
  std::vector<std::uint8_t> buffer_;
  std::vector<ZipEntryRecord> entries_;
  bool closed_ = false;
};

}  // namespace jar
