#pragma once

// Crafts ZIP archives byte by byte for tests. Every record is a plain struct
// whose fields hold exactly what is written, so a test can break any field;
// Archive fills in the fields that follow from the layout (positions, sizes,
// counts) and writes the records in file order.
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

namespace zip_builder {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflate = 8;
constexpr std::uint16_t kBzip2 = 12;
constexpr std::uint16_t kZstd = 93;
constexpr std::uint16_t kAes = 99;

constexpr std::uint16_t kFlagEncrypted = 1 << 0;
constexpr std::uint16_t kFlagUtf8 = 1 << 11;

constexpr std::uint16_t kExtraZip64 = 0x0001;
constexpr std::uint16_t kExtraAes = 0x9901;

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline void put8(Bytes& out, std::uint8_t v) { out.push_back(v); }
inline void put16(Bytes& out, std::uint16_t v) {
  put8(out, static_cast<std::uint8_t>(v));
  put8(out, static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}
inline void put64(Bytes& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v));
  put32(out, static_cast<std::uint32_t>(v >> 32));
}
inline void put_bytes(Bytes& out, std::span<const std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// ---- Records. A length left empty is the length of the bytes it counts.

struct LocalHeader {
  std::uint32_t signature = 0x04034B50;
  std::uint16_t version_needed = 20;
  std::uint16_t flags = 0;
  std::uint16_t method = kStored;
  std::uint16_t modified_time = 0;
  std::uint16_t modified_date = 0x0021;  // 1980-01-01
  std::uint32_t crc32 = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t uncompressed_size = 0;
  Bytes name;
  Bytes extra;
  std::optional<std::uint16_t> name_length;
  std::optional<std::uint16_t> extra_length;
};

inline void put(Bytes& out, const LocalHeader& h) {
  put32(out, h.signature);
  put16(out, h.version_needed);
  put16(out, h.flags);
  put16(out, h.method);
  put16(out, h.modified_time);
  put16(out, h.modified_date);
  put32(out, h.crc32);
  put32(out, h.compressed_size);
  put32(out, h.uncompressed_size);
  put16(out, h.name_length.value_or(static_cast<std::uint16_t>(h.name.size())));
  put16(out, h.extra_length.value_or(static_cast<std::uint16_t>(h.extra.size())));
  put_bytes(out, h.name);
  put_bytes(out, h.extra);
}

struct CentralHeader {
  std::uint32_t signature = 0x02014B50;
  std::uint16_t version_made_by = 20;
  std::uint16_t version_needed = 20;
  std::uint16_t flags = 0;
  std::uint16_t method = kStored;
  std::uint16_t modified_time = 0;
  std::uint16_t modified_date = 0x0021;
  std::uint32_t crc32 = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t uncompressed_size = 0;
  Bytes name;
  Bytes extra;
  Bytes comment;
  std::optional<std::uint16_t> name_length;
  std::optional<std::uint16_t> extra_length;
  std::optional<std::uint16_t> comment_length;
  std::uint16_t start_disk = 0;
  std::uint16_t internal_attributes = 0;
  std::uint32_t external_attributes = 0;
  std::uint32_t header_offset = 0;
};

inline void put(Bytes& out, const CentralHeader& h) {
  put32(out, h.signature);
  put16(out, h.version_made_by);
  put16(out, h.version_needed);
  put16(out, h.flags);
  put16(out, h.method);
  put16(out, h.modified_time);
  put16(out, h.modified_date);
  put32(out, h.crc32);
  put32(out, h.compressed_size);
  put32(out, h.uncompressed_size);
  put16(out, h.name_length.value_or(static_cast<std::uint16_t>(h.name.size())));
  put16(out, h.extra_length.value_or(static_cast<std::uint16_t>(h.extra.size())));
  put16(out, h.comment_length.value_or(static_cast<std::uint16_t>(h.comment.size())));
  put16(out, h.start_disk);
  put16(out, h.internal_attributes);
  put32(out, h.external_attributes);
  put32(out, h.header_offset);
  put_bytes(out, h.name);
  put_bytes(out, h.extra);
  put_bytes(out, h.comment);
}

inline std::size_t record_size(const CentralHeader& h) {
  return 46 + h.name.size() + h.extra.size() + h.comment.size();
}

struct EndRecord {
  std::uint32_t signature = 0x06054B50;
  std::uint16_t disk_number = 0;
  std::uint16_t directory_disk = 0;
  std::uint16_t entries_on_disk = 0;
  std::uint16_t entries_total = 0;
  std::uint32_t directory_size = 0;
  std::uint32_t directory_offset = 0;
  Bytes comment;
  std::optional<std::uint16_t> comment_length;
};

inline void put(Bytes& out, const EndRecord& r) {
  put32(out, r.signature);
  put16(out, r.disk_number);
  put16(out, r.directory_disk);
  put16(out, r.entries_on_disk);
  put16(out, r.entries_total);
  put32(out, r.directory_size);
  put32(out, r.directory_offset);
  put16(out, r.comment_length.value_or(static_cast<std::uint16_t>(r.comment.size())));
  put_bytes(out, r.comment);
}

struct Zip64EndRecord {
  std::uint32_t signature = 0x06064B50;
  std::uint64_t record_size = 44;  // the bytes after this field
  std::uint16_t version_made_by = 45;
  std::uint16_t version_needed = 45;
  std::uint32_t disk_number = 0;
  std::uint32_t directory_disk = 0;
  std::uint64_t entries_on_disk = 0;
  std::uint64_t entries_total = 0;
  std::uint64_t directory_size = 0;
  std::uint64_t directory_offset = 0;
};

inline void put(Bytes& out, const Zip64EndRecord& r) {
  put32(out, r.signature);
  put64(out, r.record_size);
  put16(out, r.version_made_by);
  put16(out, r.version_needed);
  put32(out, r.disk_number);
  put32(out, r.directory_disk);
  put64(out, r.entries_on_disk);
  put64(out, r.entries_total);
  put64(out, r.directory_size);
  put64(out, r.directory_offset);
}

struct Zip64Locator {
  std::uint32_t signature = 0x07064B50;
  std::uint32_t end_record_disk = 0;
  std::uint64_t end_record_offset = 0;
  std::uint32_t disk_count = 1;
};

inline void put(Bytes& out, const Zip64Locator& r) {
  put32(out, r.signature);
  put32(out, r.end_record_disk);
  put64(out, r.end_record_offset);
  put32(out, r.disk_count);
}

// ---- Extra fields.

inline Bytes extra_field(std::uint16_t id, std::span<const std::uint8_t> data) {
  Bytes out;
  put16(out, id);
  put16(out, static_cast<std::uint16_t>(data.size()));
  put_bytes(out, data);
  return out;
}

// ZIP64 extended information: the values in the order the format gives them
// (uncompressed size, compressed size, header offset), as many as are passed.
inline Bytes zip64_extra(std::initializer_list<std::uint64_t> values) {
  Bytes data;
  for (std::uint64_t v : values) put64(data, v);
  return extra_field(kExtraZip64, data);
}

// The WinZip AES field: vendor version, vendor ID "AE", key strength and the
// real compression method.
struct AesField {
  std::uint16_t vendor_version = 2;
  std::uint16_t vendor = 0x4541;
  std::uint8_t strength = 3;
  std::uint16_t method = kDeflate;
};

inline Bytes aes_extra(const AesField& f) {
  Bytes data;
  put16(data, f.vendor_version);
  put16(data, f.vendor);
  put8(data, f.strength);
  put16(data, f.method);
  return extra_field(kExtraAes, data);
}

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
