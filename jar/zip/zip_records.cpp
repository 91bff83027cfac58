#include "zip/zip_records.h"

#include <algorithm>

namespace jar {
namespace {

// Bit 11 tells readers the name is UTF-8; a pure ASCII name needs no flag.
std::uint16_t flags_for(const std::string& name) {
  bool ascii = std::all_of(name.begin(), name.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? 0 : kFlagUtf8Name;
}

std::uint64_t capped32(std::uint64_t value) { return std::min(value, kMax32); }

// Where the CRC-32 and the two sizes stand in a local header: after the
// signature, version, flags, method, time and date.
constexpr std::size_t kLocalCrcAt = 14;

}  // namespace

DosDateTime dos_date_time(const UtcTime& utc) {
  if (utc.year < 1980 || utc.year > 2107) return DosDateTime{0x0000, 0x0021};
  return DosDateTime{
      static_cast<std::uint16_t>(utc.second / 2 + utc.minute * 32 + utc.hour * 2048),
      static_cast<std::uint16_t>(utc.day + utc.month * 32 + (utc.year - 1980) * 512)};
}

EndRecord read_end_record(std::span<const std::uint8_t> fixed) {
  ReadCursor in(fixed);
  EndRecord r;
  r.signature = in.u32();          // end of central directory signature
  r.disk_number = in.u16();        // number of this disk
  r.directory_disk = in.u16();     // disk with the start of the central directory
  r.entries_on_disk = in.u16();    // entries on this disk
  r.entries_total = in.u16();      // total entries
  r.directory_size = in.u32();     // size of the central directory
  r.directory_offset = in.u32();   // offset of the central directory
  in.skip(2);                      // comment length
  return r;
}

Zip64Locator read_zip64_locator(std::span<const std::uint8_t> fixed) {
  ReadCursor in(fixed);
  Zip64Locator r;
  r.signature = in.u32();          // zip64 end of central directory locator signature
  r.end_record_disk = in.u32();    // disk with the zip64 end record
  r.end_record_offset = in.u64();  // offset of the zip64 end record
  in.skip(4);                      // total number of disks
  return r;
}

Zip64EndRecord read_zip64_end_record(std::span<const std::uint8_t> fixed) {
  ReadCursor in(fixed);
  Zip64EndRecord r;
  in.skip(4);                      // zip64 end of central directory signature
  in.skip(8);                      // size of the remaining record
  in.skip(2);                      // version made by
  in.skip(2);                      // version needed to extract
  r.disk_number = in.u32();        // number of this disk
  r.directory_disk = in.u32();     // disk with the start of the central directory
  in.skip(8);                      // entries on this disk
  r.entries_total = in.u64();      // total entries
  r.directory_size = in.u64();     // size of the central directory
  r.directory_offset = in.u64();   // offset of the central directory
  return r;
}

CentralHeader read_central_header(std::span<const std::uint8_t> fixed) {
  ReadCursor in(fixed);
  CentralHeader r;
  r.signature = in.u32();          // central file header signature
  in.skip(2);                      // version made by
  in.skip(2);                      // version needed to extract
  r.flags = in.u16();              // general purpose bit flag
  r.method = in.u16();             // compression method
  r.modified.time = in.u16();      // last mod file time
  r.modified.date = in.u16();      // last mod file date
  r.crc32 = in.u32();              // crc-32
  r.compressed_size = in.u32();    // compressed size
  r.uncompressed_size = in.u32();  // uncompressed size
  r.name_length = in.u16();        // file name length
  r.extra_length = in.u16();       // extra field length
  r.comment_length = in.u16();     // file comment length
  in.skip(2);                      // disk number start
  in.skip(2);                      // internal file attributes
  in.skip(4);                      // external file attributes
  r.header_offset = in.u32();      // relative offset of local header
  return r;
}

LocalHeader read_local_header(std::span<const std::uint8_t> fixed) {
  ReadCursor in(fixed);
  LocalHeader r;
  r.signature = in.u32();          // local file header signature
  in.skip(2);                      // version needed to extract
  in.skip(2);                      // general purpose bit flag
  in.skip(2);                      // compression method
  in.skip(2);                      // last mod file time
  in.skip(2);                      // last mod file date
  in.skip(4);                      // crc-32
  in.skip(4);                      // compressed size
  in.skip(4);                      // uncompressed size
  r.name_length = in.u16();        // file name length
  r.extra_length = in.u16();       // extra field length
  return r;
}

std::optional<ExtraField> ExtraFields::next() {
  if (rest_.left() < 4) return std::nullopt;
  ExtraField field;
  field.id = rest_.u16();                      // header ID
  const std::uint16_t size = rest_.u16();      // data size
  if (size > rest_.left()) return std::nullopt;
  field.data = rest_.take(size);               // data
  return field;
}

EntrySizes entry_sizes(const CentralHeader& header, std::span<const std::uint8_t> extra) {
  EntrySizes sizes{header.uncompressed_size, header.compressed_size, header.header_offset};
  ExtraFields fields(extra);
  while (std::optional<ExtraField> field = fields.next()) {
    if (field->id != kExtraZip64) continue;
    ReadCursor values(field->data);
    if (header.uncompressed_size == kMax32 && values.left() >= 8) {
      sizes.uncompressed_size = values.u64();  // uncompressed size
    }
    if (header.compressed_size == kMax32 && values.left() >= 8) {
      sizes.compressed_size = values.u64();    // compressed size
    }
    if (header.header_offset == kMax32 && values.left() >= 8) {
      sizes.header_offset = values.u64();      // local header offset
    }
  }
  return sizes;
}

void put_local_header(ByteBuffer& out, const ZipEntryRecord& entry) {
  WriteCursor w = append_room(out, kLocalHeaderSize + entry.name.size());
  w.u32(kLocalHeaderSignature);                                              // local file header signature
  w.u16(entry.header_offset > kMax32 ? kVersionNeededZip64 : kVersionNeeded);  // version needed to extract
  w.u16(flags_for(entry.name));                                              // general purpose bit flag
  w.u16(static_cast<std::uint16_t>(Method::Deflate));                        // compression method
  w.u16(entry.modified.time);                                                // last mod file time
  w.u16(entry.modified.date);                                                // last mod file date
  w.u32(0);                                                                  // crc-32, patched after the data
  w.u32(0);                                                                  // compressed size, patched after the data
  w.u32(0);                                                                  // uncompressed size, patched after the data
  w.u16(entry.name.size());                                                  // file name length
  w.u16(0);                                                                  // extra field length
  w.bytes(entry.name);                                                       // file name
}

void patch_local_header(ByteBuffer& out, std::size_t header_at, const ZipEntryRecord& entry) {
  WriteCursor w(std::span<std::uint8_t>(out).subspan(header_at + kLocalCrcAt, 12));
  w.u32(entry.crc32);                                                        // crc-32
  w.u32(entry.compressed_size);                                              // compressed size
  w.u32(entry.uncompressed_size);                                            // uncompressed size
}

void put_central_header(ByteBuffer& out, const ZipEntryRecord& entry) {
  const std::uint16_t extra_length = zip64_extra_length(entry);
  WriteCursor w = append_room(out, kCentralHeaderSize + entry.name.size());
  w.u32(kCentralHeaderSignature);                                            // central file header signature
  w.u16(kVersionMadeBy);                                                     // version made by
  w.u16(extra_length != 0 ? kVersionNeededZip64 : kVersionNeeded);           // version needed to extract
  w.u16(flags_for(entry.name));                                              // general purpose bit flag
  w.u16(static_cast<std::uint16_t>(Method::Deflate));                        // compression method
  w.u16(entry.modified.time);                                                // last mod file time
  w.u16(entry.modified.date);                                                // last mod file date
  w.u32(entry.crc32);                                                        // crc-32
  w.u32(capped32(entry.compressed_size));                                    // compressed size
  w.u32(capped32(entry.uncompressed_size));                                  // uncompressed size
  w.u16(entry.name.size());                                                  // file name length
  w.u16(extra_length);                                                       // extra field length
  w.u16(0);                                                                  // file comment length
  w.u16(0);                                                                  // disk number start
  w.u16(0);                                                                  // internal file attributes
  w.u32(kExternalAttributes);                                                // external file attributes
  w.u32(capped32(entry.header_offset));                                      // relative offset of local header
  w.bytes(entry.name);                                                       // file name
  put_zip64_extra(out, entry);                                               // extra field
}

std::uint16_t zip64_extra_length(const ZipEntryRecord& entry) {
  const int carried = (entry.uncompressed_size > kMax32) + (entry.compressed_size > kMax32) +
                      (entry.header_offset > kMax32);
  return carried == 0 ? 0 : static_cast<std::uint16_t>(4 + 8 * carried);
}

void put_zip64_extra(ByteBuffer& out, const ZipEntryRecord& entry) {
  const std::uint16_t length = zip64_extra_length(entry);
  if (length == 0) return;
  WriteCursor w = append_room(out, length);
  w.u16(kExtraZip64);                                                        // header ID
  w.u16(length - 4);                                                         // data size
  if (entry.uncompressed_size > kMax32) w.u64(entry.uncompressed_size);      // uncompressed size
  if (entry.compressed_size > kMax32) w.u64(entry.compressed_size);          // compressed size
  if (entry.header_offset > kMax32) w.u64(entry.header_offset);              // local header offset
}

bool needs_zip64_end(std::uint64_t entries, std::uint64_t cd_size, std::uint64_t cd_offset) {
  return entries > kMax16 || cd_size > kMax32 || cd_offset > kMax32;
}

void put_zip64_end(ByteBuffer& out, std::uint64_t entries, std::uint64_t cd_size,
                   std::uint64_t cd_offset) {
  WriteCursor w = append_room(out, kZip64EndRecordSize);
  w.u32(kZip64EndRecordSignature);   // zip64 end of central directory signature
  w.u64(kZip64EndRecordRest);        // size of the remaining record
  w.u16(kZip64EndVersion);           // version made by
  w.u16(kZip64EndVersion);           // version needed to extract
  w.u32(0);                          // number of this disk
  w.u32(0);                          // disk with the start of the central directory
  w.u64(entries);                    // entries on this disk
  w.u64(entries);                    // total entries
  w.u64(cd_size);                    // size of the central directory
  w.u64(cd_offset);                  // offset of the central directory
}

void put_zip64_locator(ByteBuffer& out, std::uint64_t zip64_end_offset) {
  WriteCursor w = append_room(out, kZip64LocatorSize);
  w.u32(kZip64LocatorSignature);     // zip64 end of central directory locator signature
  w.u32(0);                          // disk with the zip64 end record
  w.u64(zip64_end_offset);           // offset of the zip64 end record
  w.u32(1);                          // total number of disks
}

void put_end_record(ByteBuffer& out, std::uint64_t entries, std::uint64_t cd_size,
                    std::uint64_t cd_offset) {
  WriteCursor w = append_room(out, kEndRecordSize);
  w.u32(kEndRecordSignature);        // end of central directory signature
  w.u16(0);                          // number of this disk
  w.u16(0);                          // disk with the start of the central directory
  w.u16(std::min(entries, kMax16));  // entries on this disk
  w.u16(std::min(entries, kMax16));  // total entries
  w.u32(capped32(cd_size));          // size of the central directory
  w.u32(capped32(cd_offset));        // offset of the central directory
  w.u16(0);                          // comment length
}

}  // namespace jar
