#pragma once

// Crafts ZIP archives byte by byte for tests from the records of
// zip_records.h, whose fields hold exactly what is written, so a test can
// break any field; Archive fills in the fields that follow from the layout
// (positions, sizes, counts) and writes the records in file order.
//
//   zip_builder::Archive archive;
//   archive.add("a.txt", zip_builder::bytes_of("hello"), zip_builder::kDeflate);
//   archive.layout();
//   archive.members[0].central.crc32 ^= 1;  // break what the test is about
//   zip_builder::Bytes file = archive.bytes();

#include <bzlib.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/zip_records.h"

namespace zip_builder {

// The records, their fields and the little-endian writers are the builder's
// own vocabulary.
using namespace zip_records;

// ---- Compressors and the checksum, through the libraries themselves.

inline std::uint32_t crc32_of(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(crc32_z(0, bytes.data(), bytes.size()));
}

inline Bytes deflate_raw(std::span<const std::uint8_t> bytes) {
  z_stream s{};
  if (deflateInit2(&s, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  Bytes out(deflateBound(&s, static_cast<uLong>(bytes.size())));
  s.next_in = const_cast<Bytef*>(bytes.data());
  s.avail_in = static_cast<uInt>(bytes.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

inline Bytes bzip2(std::span<const std::uint8_t> bytes) {
  Bytes out(bytes.size() + bytes.size() / 100 + 600);
  auto length = static_cast<unsigned>(out.size());
  char nothing = 0;  // libbz2 refuses a null source even for no bytes
  char* source =
      bytes.empty() ? &nothing : const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
  if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &length, source,
                               static_cast<unsigned>(bytes.size()), 9, 0, 0) != BZ_OK) {
    throw std::runtime_error("BZ2_bzBuffToBuffCompress");
  }
  out.resize(length);
  return out;
}

inline Bytes zstd(std::span<const std::uint8_t> bytes) {
  Bytes out(ZSTD_compressBound(bytes.size()));
  std::size_t length = ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 3);
  if (ZSTD_isError(length)) throw std::runtime_error(ZSTD_getErrorName(length));
  out.resize(length);
  return out;
}

// Compresses by the method; any other method keeps the bytes as they are.
inline Bytes compress(std::uint16_t method, std::span<const std::uint8_t> bytes) {
  switch (method) {
    case kDeflate:
      return deflate_raw(bytes);
    case kBzip2:
      return bzip2(bytes);
    case kZstd:
      return zstd(bytes);
    default:
      return Bytes(bytes.begin(), bytes.end());
  }
}

// ---- Whole archives.

// One entry: its local header, its data as stored, its central header.
struct Member {
  Bytes contents;  // what a reader should decode
  LocalHeader local;
  Bytes data;
  CentralHeader central;
  // layout() moves both sizes and the header offset into a ZIP64 extra field
  // of the central header (replacing its extra), the 32-bit fields then
  // holding 0xFFFFFFFF.
  bool zip64 = false;
};

class Archive {
 public:
  Bytes stub;  // bytes before the archive
  // Whether recorded positions count the stub, as when an archive is made in
  // place after it; by default they do not, as when a stub is prepended.
  bool stub_in_offsets = false;
  std::vector<Member> members;
  // layout() adds the ZIP64 end record and locator when set, and puts the
  // largest values into the end record's counts, size and offset.
  bool zip64 = false;
  std::optional<Zip64EndRecord> zip64_end;
  std::optional<Zip64Locator> zip64_locator;
  EndRecord end;

  // Adds an entry whose local and central headers agree with its contents
  // compressed by `method`.
  Member& add(std::string_view name, Bytes contents, std::uint16_t method = kStored,
              std::uint16_t flags = 0) {
    Member m;
    m.data = compress(method, contents);
    m.contents = std::move(contents);
    m.local.flags = m.central.flags = flags;
    m.local.method = m.central.method = method;
    m.local.crc32 = m.central.crc32 = crc32_of(m.contents);
    m.local.compressed_size = m.central.compressed_size = static_cast<std::uint32_t>(m.data.size());
    m.local.uncompressed_size = m.central.uncompressed_size =
        static_cast<std::uint32_t>(m.contents.size());
    m.local.name = m.central.name = bytes_of(name);
    members.push_back(std::move(m));
    return members.back();
  }

  // Fills every field that follows from the layout: header offsets, the
  // directory's size, offset and counts, the ZIP64 records and their place.
  void layout() {
    std::uint64_t base = stub_in_offsets ? stub.size() : 0;
    std::uint64_t pos = base;
    for (Member& m : members) {
      if (m.zip64) {
        m.central.extra = zip64_extra({m.contents.size(), m.data.size(), pos});
        m.central.uncompressed_size = m.central.compressed_size = m.central.header_offset =
            0xFFFFFFFF;
      } else {
        m.central.header_offset = static_cast<std::uint32_t>(pos);
      }
      Bytes local;
      put(local, m.local);
      pos += local.size() + m.data.size();
    }
    std::uint64_t directory_offset = pos;
    std::uint64_t directory_size = 0;
    for (const Member& m : members) directory_size += record_size(m.central);
    pos += directory_size;
    if (zip64) {
      zip64_end = Zip64EndRecord{};
      zip64_end->entries_on_disk = zip64_end->entries_total = members.size();
      zip64_end->directory_size = directory_size;
      zip64_end->directory_offset = directory_offset;
      zip64_locator = Zip64Locator{};
      zip64_locator->end_record_offset = pos;
      end.entries_on_disk = end.entries_total = 0xFFFF;
      end.directory_size = end.directory_offset = 0xFFFFFFFF;
    } else {
      end.entries_on_disk = end.entries_total = static_cast<std::uint16_t>(members.size());
      end.directory_size = static_cast<std::uint32_t>(directory_size);
      end.directory_offset = static_cast<std::uint32_t>(directory_offset);
    }
  }

  // Where the end record starts in the file (after layout, before changes
  // that move it).
  std::uint64_t end_record_position() const { return bytes().size() - 22 - end.comment.size(); }

  Bytes bytes() const {
    Bytes out = stub;
    for (const Member& m : members) {
      put(out, m.local);
      put_bytes(out, m.data);
    }
    for (const Member& m : members) put(out, m.central);
    if (zip64_end) put(out, *zip64_end);
    if (zip64_locator) put(out, *zip64_locator);
    put(out, end);
    return out;
  }
};

}  // namespace zip_builder
