#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zip/byte_buffer.h"
#include "zip/deflater.h"
#include "zip/error.h"
#include "zip/utc_time.h"
#include "zip/zip_records.h"

namespace jar {

// Writes a ZIP archive into a byte buffer in memory, one whole entry at a time:
// local header, raw Deflate data at level 6, then the CRC-32 and sizes patched
// into the local header (no data descriptor). finish() adds the central
// directory and end records and hands the buffer over.
//
// An entry is either compressed straight into the buffer (add_entry), or
// compressed beforehand by compress_entry, possibly on another thread, and
// then appended (add_compressed); both give the same bytes.
class ZipWriter {
 public:
  // A writer that compresses with the caller's Deflater, which must outlive it.
  // It writes into `buffer`, emptied first: a buffer that held an earlier
  // archive brings its memory along, already mapped.
  explicit ZipWriter(Deflater& deflater, ByteBuffer buffer = {});
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // mtime is the entry's modification time in UTC; a year outside 1980..2107
  // is stored as 1980-01-01 00:00:00. Contents or Deflate data too large for
  // the local header (Deflater::append_deflated) fail and close the writer; a
  // name beyond 65,535 bytes fails with "File name is too long".
  Result<Ok> add_entry(std::string_view name, const UtcTime& mtime,
                       std::span<const std::uint8_t> contents);
  Result<Ok> add_compressed(std::string_view name, const UtcTime& mtime,
                            const CompressedEntry& compressed);
  Result<ByteBuffer> finish();

  // Makes room for an archive of `bytes` and the records of `entries`
  // entries without filling it, so that neither need move while it grows;
  // untouched room costs no memory. Only a hint: without the room they grow
  // as they go.
  void reserve(std::size_t bytes, std::size_t entries = 0);

  // The memory the entries' records hold, which the central directory is
  // written from.
  std::uint64_t record_bytes() const;

 private:
  // Checks that come before anything is written for an entry.
  Result<Ok> check_entry(std::string_view name) const;
  // Starts the entry's record and puts its local header.
  ZipEntryRecord& start_entry(std::string_view name, const UtcTime& mtime);
  // Fills in the sizes and CRC-32 of the entry whose data ends the buffer.
  void end_entry(ZipEntryRecord& entry, std::size_t data_start, std::uint32_t crc32,
                 std::uint64_t uncompressed_size);

  Deflater* deflater_;
  ByteBuffer buffer_;
  std::vector<ZipEntryRecord> entries_;
  bool closed_ = false;
};

}  // namespace jar
