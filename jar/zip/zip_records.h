#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "zip/byte_buffer.h"
#include "zip/utc_time.h"
#include "zip/zip_format.h"

namespace jar {

// A moment as the ZIP headers store it: two-second steps, years 1980..2107.
struct DosDateTime {
  std::uint16_t time;  // bits 0-4 second/2, 5-10 minute, 11-15 hour
  std::uint16_t date;  // bits 0-4 day, 5-8 month, 9-15 years since 1980
};

// A year outside 1980..2107 cannot be stored and becomes 1980-01-01 00:00:00.
DosDateTime dos_date_time(const UtcTime& utc);

// The record layouts: one function per record, field by field in the order
// of the format. The read functions take the record's fixed part and keep the
// fields that the reader or the layout check uses; the others are passed over
// by name.

struct EndRecord {
  std::uint32_t signature;
  std::uint16_t disk_number;
  std::uint16_t directory_disk;
  std::uint16_t entries_on_disk;
  std::uint16_t entries_total;
  std::uint32_t directory_size;
  std::uint32_t directory_offset;
};
EndRecord read_end_record(std::span<const std::uint8_t> fixed);

struct Zip64Locator {
  std::uint32_t signature;
  std::uint32_t end_record_disk;
  std::uint64_t end_record_offset;
};
Zip64Locator read_zip64_locator(std::span<const std::uint8_t> fixed);

// Found by its signature, which is not kept.
struct Zip64EndRecord {
  std::uint32_t disk_number;
  std::uint32_t directory_disk;
  std::uint64_t entries_total;
  std::uint64_t directory_size;
  std::uint64_t directory_offset;
};
Zip64EndRecord read_zip64_end_record(std::span<const std::uint8_t> fixed);

struct CentralHeader {
  std::uint32_t signature;
  std::uint16_t flags;
  std::uint16_t method;
  DosDateTime modified;
  std::uint32_t crc32;
  std::uint32_t compressed_size;
  std::uint32_t uncompressed_size;
  std::uint16_t name_length;
  std::uint16_t extra_length;
  std::uint16_t comment_length;
  std::uint32_t header_offset;
};
CentralHeader read_central_header(std::span<const std::uint8_t> fixed);

struct LocalHeader {
  std::uint32_t signature;
  std::uint16_t name_length;
  std::uint16_t extra_length;
};
LocalHeader read_local_header(std::span<const std::uint8_t> fixed);

// The extra fields of a header, one after the other. A field that runs past
// the extra data ends them without complaint.
struct ExtraField {
  std::uint16_t id;
  std::span<const std::uint8_t> data;
};
class ExtraFields {
 public:
  explicit ExtraFields(std::span<const std::uint8_t> extra) : rest_(extra) {}
  std::optional<ExtraField> next();

 private:
  ReadCursor rest_;
};

// The sizes and local header offset that a central header stands for: its
// 32-bit fields, where each one that holds 0xFFFFFFFF gives way, in the
// format's order, to the next 8-byte value of a ZIP64 extra field while that
// has one. Every ZIP64 field among the extra fields applies.
struct EntrySizes {
  std::uint64_t uncompressed_size;
  std::uint64_t compressed_size;
  std::uint64_t header_offset;
};
EntrySizes entry_sizes(const CentralHeader& header, std::span<const std::uint8_t> extra);

// What the archive keeps of one written entry until its central header is put.
struct ZipEntryRecord {
  std::string name;  // UTF-8
  DosDateTime modified{};
  std::uint32_t crc32 = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t header_offset = 0;
};

// The records of the archives this tool writes. Each put function appends one
// record to the buffer. They are free functions so that their ZIP64 forms can
// be checked without building a 4 GiB archive.

// Local file header; CRC-32 and sizes are 0 here and patched after the data.
void put_local_header(ByteBuffer& out, const ZipEntryRecord& entry);
// Writes the entry's CRC-32 and sizes over the zeros of its local header,
// which stands at `header_at` in `out`.
void patch_local_header(ByteBuffer& out, std::size_t header_at, const ZipEntryRecord& entry);

void put_central_header(ByteBuffer& out, const ZipEntryRecord& entry);
// Length of the ZIP64 extended information extra field that the central header
// carries for the entry: 0 when no value exceeds 0xFFFFFFFF.
std::uint16_t zip64_extra_length(const ZipEntryRecord& entry);
void put_zip64_extra(ByteBuffer& out, const ZipEntryRecord& entry);

// Whether the directory needs the ZIP64 end record and locator.
bool needs_zip64_end(std::uint64_t entries, std::uint64_t cd_size, std::uint64_t cd_offset);
void put_zip64_end(ByteBuffer& out, std::uint64_t entries, std::uint64_t cd_size,
                   std::uint64_t cd_offset);
void put_zip64_locator(ByteBuffer& out, std::uint64_t zip64_end_offset);
void put_end_record(ByteBuffer& out, std::uint64_t entries, std::uint64_t cd_size,
                    std::uint64_t cd_offset);

}  // namespace jar
