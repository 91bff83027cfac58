#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zip/archive_file.h"
#include "zip/byte_buffer.h"
#include "zip/byte_source.h"
#include "zip/error.h"
#include "zip/inflate.h"

namespace jar {

// One central directory record, with every position already moved by the
// shift (the bytes that stand before the archive).
struct ZipEntry {
  std::string name;  // as UTF-8: flag bit 11 or well-formed UTF-8 bytes, else code page 437
  std::uint16_t flags = 0;
  std::uint16_t method = 0;  // as recorded; method_of() tells whether it is one we decode
  std::uint32_t crc32 = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t header_offset = 0;
};

// Reads a ZIP archive from its bytes (a file, or bytes in memory): the end record and the whole central
// directory on open, then each entry's contents on demand. Memory that cannot
// be had throws std::bad_alloc, as for any allocation; the copy's border
// (write_copies) reports it as "out of memory".
class ZipReader {
 public:
  static Result<ZipReader> open(std::unique_ptr<const ByteSource> source);

  std::size_t size() const { return entries_.size(); }
  const ZipEntry& entry(std::size_t index) const { return entries_[index]; }
  // The size of the whole source, bytes before the archive included.
  std::uint64_t file_size() const { return file_size_; }
  // The memory the entries' records hold.
  std::uint64_t record_bytes() const;

  // The entry's whole decoded contents, checked against its recorded CRC-32.
  Result<std::vector<std::uint8_t>> read(std::size_t index) const;
  // The same into `contents`, replacing what it held: a buffer that is not
  // zeroed before it is filled, takes large contents in huge pages, and can
  // serve entry after entry.
  Result<Ok> read_into(std::size_t index, ByteBuffer& contents) const;
  // The same with the caller's decompressor: threads other than the reader's
  // own one may read entries this way at the same time.
  Result<Ok> read_into(std::size_t index, ByteBuffer& contents, WholeInflater& whole) const;

 private:
  ZipReader(ArchiveFile file, std::uint64_t file_size, std::vector<ZipEntry> entries)
      : file_(std::move(file)),
        file_size_(file_size),
        entries_(std::move(entries)),
        whole_(std::make_unique<WholeInflater>()) {}
  ArchiveFile file_;
  std::uint64_t file_size_;
  std::vector<ZipEntry> entries_;
  // The reader's own decompressor, for the thread that reads entry after
  // entry without one of its own.
  std::unique_ptr<WholeInflater> whole_;
};

}  // namespace jar
