#include "jar/zip_records.h"

#include <algorithm>

namespace jar {
namespace {

constexpr std::uint64_t kMax32 = 0xFFFFFFFF;
constexpr std::uint64_t kMax16 = 0xFFFF;

void put16(ByteBuffer& out, std::uint64_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(ByteBuffer& out, std::uint64_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put64(ByteBuffer& out, std::uint64_t value) {
  for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void set32(ByteBuffer& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void put_bytes(ByteBuffer& out, const std::string& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Bit 11 tells readers the name is UTF-8; a pure ASCII name needs no flag.
std::uint16_t flags_for(const std::string& name) {
  bool ascii = std::all_of(name.begin(), name.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? 0x0000 : 0x0800;
}

std::uint64_t capped32(std::uint64_t value) { return std::min(value, kMax32); }

}  // namespace

void put_local_header(ByteBuffer& out, const ZipEntryRecord& entry) {
  put32(out, 0x04034B50);                                    // local file header signature
  put16(out, entry.header_offset > kMax32 ? 45 : 20);        // version needed to extract
  put16(out, flags_for(entry.name));                         // general purpose bit flag
  put16(out, 8);                                             // compression method: Deflate
  put16(out, entry.modified.time);                           // last mod file time
  put16(out, entry.modified.date);                           // last mod file date
  put32(out, 0);                                             // crc-32, patched after the data
  put32(out, 0);                                             // compressed size, patched after the data
  put32(out, 0);                                             // uncompressed size, patched after the data
  put16(out, entry.name.size());                             // file name length
  put16(out, 0);                                             // extra field length
  put_bytes(out, entry.name);                                // file name
}

void patch_local_header(ByteBuffer& out, const ZipEntryRecord& entry) {
  const std::size_t at = entry.header_offset + 14;
  set32(out, at, entry.crc32);                                               // crc-32
  set32(out, at + 4, static_cast<std::uint32_t>(entry.compressed_size));     // compressed size
  set32(out, at + 8, static_cast<std::uint32_t>(entry.uncompressed_size));   // uncompressed size
}

void put_central_header(ByteBuffer& out, const ZipEntryRecord& entry) {
  const bool zip64 = zip64_extra_length(entry) != 0;
  put32(out, 0x02014B50);                                    // central file header signature
  put16(out, 0x032E);                                        // version made by: UNIX, 4.6
  put16(out, zip64 ? 45 : 20);                               // version needed to extract
  put16(out, flags_for(entry.name));                         // general purpose bit flag
  put16(out, 8);                                             // compression method: Deflate
  put16(out, entry.modified.time);                           // last mod file time
  put16(out, entry.modified.date);                           // last mod file date
  put32(out, entry.crc32);                                   // crc-32
  put32(out, capped32(entry.compressed_size));               // compressed size
  put32(out, capped32(entry.uncompressed_size));             // uncompressed size
  put16(out, entry.name.size());                             // file name length
  put16(out, zip64_extra_length(entry));                     // extra field length
  put16(out, 0);                                             // file comment length
  put16(out, 0);                                             // disk number start
  put16(out, 0);                                             // internal file attributes
  put32(out, 0x81A40000);                                    // external file attributes: 0o100644
  put32(out, capped32(entry.header_offset));                 // relative offset of local header
  put_bytes(out, entry.name);                                // file name
  put_zip64_extra(out, entry);                               // extra field
}

std::uint16_t zip64_extra_length(const ZipEntryRecord& entry) {
  const int carried = (entry.uncompressed_size > kMax32) + (entry.compressed_size > kMax32) +
                      (entry.header_offset > kMax32);
  return carried == 0 ? 0 : static_cast<std::uint16_t>(4 + 8 * carried);
}

void put_zip64_extra(ByteBuffer& out, const ZipEntryRecord& entry) {
  const std::uint16_t length = zip64_extra_length(entry);
  if (length == 0) return;
  put16(out, 0x0001);                                                          // header ID
  put16(out, length - 4);                                                      // data size
  if (entry.uncompressed_size > kMax32) put64(out, entry.uncompressed_size);   // uncompressed size
  if (entry.compressed_size > kMax32) put64(out, entry.compressed_size);       // compressed size
  if (entry.header_offset > kMax32) put64(out, entry.header_offset);           // local header offset
}

bool needs_zip64_end(std::uint64_t entries, std::uint64_t cd_size, std::uint64_t cd_offset) {
  return entries > kMax16 || cd_size > kMax32 || cd_offset > kMax32;
}

void put_zip64_end(ByteBuffer& out, std::uint64_t entries, std::uint64_t cd_size,
                   std::uint64_t cd_offset) {
  put32(out, 0x06064B50);   // zip64 end of central directory signature
  put64(out, 44);           // size of the remaining record
  put16(out, 46);           // version made by
  put16(out, 46);           // version needed to extract
  put32(out, 0);            // number of this disk
  put32(out, 0);            // disk with the start of the central directory
  put64(out, entries);      // entries on this disk
  put64(out, entries);      // total entries
  put64(out, cd_size);      // size of the central directory
  put64(out, cd_offset);    // offset of the central directory
}

void put_zip64_locator(ByteBuffer& out, std::uint64_t zip64_end_offset) {
  put32(out, 0x07064B50);         // zip64 end of central directory locator signature
  put32(out, 0);                  // disk with the zip64 end record
  put64(out, zip64_end_offset);   // offset of the zip64 end record
  put32(out, 1);                  // total number of disks
}

void put_end_record(ByteBuffer& out, std::uint64_t entries, std::uint64_t cd_size,
                    std::uint64_t cd_offset) {
  put32(out, 0x06054B50);                  // end of central directory signature
  put16(out, 0);                           // number of this disk
  put16(out, 0);                           // disk with the start of the central directory
  put16(out, std::min(entries, kMax16));   // entries on this disk
  put16(out, std::min(entries, kMax16));   // total entries
  put32(out, capped32(cd_size));           // size of the central directory
  put32(out, capped32(cd_offset));         // offset of the central directory
  put16(out, 0);                           // comment length
}

}  // namespace jar
