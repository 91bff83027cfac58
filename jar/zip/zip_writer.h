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

// Where an entry's Deflate data stands in an archive this writer wrote, with
// its CRC-32 and decoded size: what another archive needs to take the entry
// raw, as it stands.
struct WrittenEntry {
  std::uint64_t data_offset = 0;
  std::uint64_t compressed_size = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t uncompressed_size = 0;
};

// An entry's Deflate data taken as it stands, with its CRC-32 and decoded
// size: nothing is compressed nor checked, and the bytes are not copied.
struct RawEntry {
  std::span<const std::uint8_t> deflated;
  std::uint32_t crc32 = 0;
  std::uint64_t uncompressed_size = 0;
};

// An archive as the pieces it is made of, in order: the writer's own bytes
// (headers, compressed entries, the directory) and raw entries' data, which
// stays where its owner keeps it. A file takes the pieces with one gather
// write; their views stay valid while `own` and the raw data live.
struct ArchivePieces {
  ByteBuffer own;
  std::vector<std::span<const std::uint8_t>> pieces;
  std::uint64_t size = 0;
};

// Writes a ZIP archive into a byte buffer in memory, one whole entry at a time:
// local header, raw Deflate data at level 6, then the CRC-32 and sizes patched
// into the local header (no data descriptor). finish() adds the central
// directory and end records and hands the buffer over.
//
// An entry is compressed straight into the buffer (add_entry), or taken raw
// from another archive (add_raw): both give the same bytes for the same
// contents. An archive with raw entries is handed over as pieces
// (finish_pieces), their data not copied; finish() copies it in.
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
  // The data of a raw entry must outlive the pieces that finish_pieces gives.
  Result<Ok> add_raw(std::string_view name, const UtcTime& mtime, const RawEntry& raw);
  // Where the last entry added stands in the archive.
  WrittenEntry last_entry() const;
  // The whole archive in one buffer.
  Result<ByteBuffer> finish();
  // The archive as pieces, raw entries' data referred to where it stands.
  Result<ArchivePieces> finish_pieces();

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
  // Starts the entry's record and puts its local header; gives where the
  // header stands in buffer_.
  std::size_t start_entry(std::string_view name, const UtcTime& mtime);
  // Fills in the sizes and CRC-32 of the last entry, whose local header
  // stands at `header_at` in buffer_.
  void end_entry(std::size_t header_at, std::uint64_t compressed_size, std::uint32_t crc32,
                 std::uint64_t uncompressed_size);
  // Where the next byte goes in the archive: the buffer's bytes and the raw
  // data before them.
  std::uint64_t position() const { return buffer_.size() + raw_bytes_; }
  // Puts the central directory and the end records.
  void put_directory();

  // Where raw data stands among the archive's pieces: after the buffer's
  // first `own_end` bytes.
  struct RawPiece {
    std::size_t own_end;
    std::span<const std::uint8_t> data;
  };

  Deflater* deflater_;
  ByteBuffer buffer_;
  std::vector<ZipEntryRecord> entries_;
  std::vector<RawPiece> raw_;
  std::uint64_t raw_bytes_ = 0;
  bool closed_ = false;
};

}  // namespace jar
