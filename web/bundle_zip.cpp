#include "web/bundle_zip.h"

#include <zlib.h>

#include <algorithm>

#include "zip/zip_format.h"

namespace web {
namespace {

constexpr std::uint16_t kStored = static_cast<std::uint16_t>(jar::Method::Stored);
// 1.0: stored entries.
constexpr std::uint16_t kVersionStored = 10;

// Bit 11 tells readers the name is UTF-8; a pure ASCII name needs no flag.
std::uint16_t flags_for(const std::string& name) {
  bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? 0 : jar::kFlagUtf8Name;
}

// A stored entry's sizes are known before its header: nothing is patched.
void put_stored_local_header(jar::ByteBuffer& out, const jar::ZipEntryRecord& entry) {
  jar::WriteCursor w = jar::append_room(out, jar::kLocalHeaderSize + entry.name.size());
  w.u32(jar::kLocalHeaderSignature);                                          // local file header signature
  w.u16(entry.header_offset > jar::kMax32 ? jar::kVersionNeededZip64 : kVersionStored);  // version needed to extract
  w.u16(flags_for(entry.name));                                               // general purpose bit flag
  w.u16(kStored);                                                             // compression method
  w.u16(entry.modified.time);                                                 // last mod file time
  w.u16(entry.modified.date);                                                 // last mod file date
  w.u32(entry.crc32);                                                         // crc-32
  w.u32(static_cast<std::uint32_t>(entry.compressed_size));                   // compressed size
  w.u32(static_cast<std::uint32_t>(entry.uncompressed_size));                 // uncompressed size
  w.u16(static_cast<std::uint16_t>(entry.name.size()));                       // file name length
  w.u16(0);                                                                   // extra field length
  w.bytes(entry.name);                                                        // file name
}

void put_stored_central_header(jar::ByteBuffer& out, const jar::ZipEntryRecord& entry) {
  const std::uint16_t extra_length = jar::zip64_extra_length(entry);
  jar::WriteCursor w = jar::append_room(out, jar::kCentralHeaderSize + entry.name.size());
  w.u32(jar::kCentralHeaderSignature);                                        // central file header signature
  w.u16(jar::kVersionMadeBy);                                                 // version made by
  w.u16(extra_length != 0 ? jar::kVersionNeededZip64 : kVersionStored);       // version needed to extract
  w.u16(flags_for(entry.name));                                               // general purpose bit flag
  w.u16(kStored);                                                             // compression method
  w.u16(entry.modified.time);                                                 // last mod file time
  w.u16(entry.modified.date);                                                 // last mod file date
  w.u32(entry.crc32);                                                         // crc-32
  w.u32(static_cast<std::uint32_t>(entry.compressed_size));                   // compressed size
  w.u32(static_cast<std::uint32_t>(entry.uncompressed_size));                 // uncompressed size
  w.u16(static_cast<std::uint16_t>(entry.name.size()));                       // file name length
  w.u16(extra_length);                                                        // extra field length
  w.u16(0);                                                                   // file comment length
  w.u16(0);                                                                   // disk number start
  w.u16(0);                                                                   // internal file attributes
  w.u32(jar::kExternalAttributes);                                            // external file attributes
  w.u32(static_cast<std::uint32_t>(std::min(entry.header_offset, jar::kMax32)));  // relative offset of local header
  w.bytes(entry.name);                                                        // file name
  jar::put_zip64_extra(out, entry);                                           // extra field
}

}  // namespace

jar::ByteBuffer BundleZip::add(const std::string& name, std::span<const std::uint8_t> contents,
                               const jar::UtcTime& mtime) {
  jar::ZipEntryRecord entry;
  entry.name = name;
  entry.modified = jar::dos_date_time(mtime);
  entry.crc32 = static_cast<std::uint32_t>(crc32_z(0, contents.data(), contents.size()));
  entry.compressed_size = contents.size();
  entry.uncompressed_size = contents.size();
  entry.header_offset = size_;
  jar::ByteBuffer header;
  put_stored_local_header(header, entry);
  size_ += header.size() + contents.size();
  entries_.push_back(std::move(entry));
  return header;
}

jar::ByteBuffer BundleZip::finish() const {
  jar::ByteBuffer out;
  for (const jar::ZipEntryRecord& entry : entries_) put_stored_central_header(out, entry);
  const std::uint64_t directory_size = out.size();
  if (jar::needs_zip64_end(entries_.size(), directory_size, size_)) {
    jar::put_zip64_end(out, entries_.size(), directory_size, size_);
    jar::put_zip64_locator(out, size_ + directory_size);
  }
  jar::put_end_record(out, entries_.size(), directory_size, size_);
  return out;
}

}  // namespace web
