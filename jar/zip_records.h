#pragma once

#include <cstdint>
#include <string>

#include "jar/byte_buffer.h"
#include "jar/dos_time.h"

namespace jar {

// What the archive keeps of one written entry until its central header is put.
struct ZipEntryRecord {
  std::string name;  // UTF-8
  DosDateTime modified{};
  std::uint32_t crc32 = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t header_offset = 0;
};

// The record layouts of the archives this tool writes. Each function appends
// one record to the buffer, field by field in the order of the format. They
// are free functions so that their ZIP64 forms can be checked without
// building a 4 GiB archive.

// Local file header; CRC-32 and sizes are 0 here and patched after the data.
void put_local_header(ByteBuffer& out, const ZipEntryRecord& entry);
// Writes the entry's CRC-32 and sizes over the zeros of its local header.
void patch_local_header(ByteBuffer& out, const ZipEntryRecord& entry);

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
