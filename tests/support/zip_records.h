#pragma once

// The ZIP records as plain structs, one field a line in the order the format
// lays them out, with `put` to write one and `read_*` to read one back. The
// builder crafts archives from them and the walker checks written archives
// with them, so both speak of the same fields by the same names. Fields hold
// exactly what is written, so a test can break any of them; a length left
// empty is the length of the bytes it counts.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zip_records {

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

// ---- Little-endian numbers, written and read.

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

// Reads from a position on; a read past the end gives zeros or nothing and
// marks the cursor overrun, so a test can say so instead of crashing.
struct Cursor {
  std::span<const std::uint8_t> bytes;
  std::size_t pos = 0;
  bool overrun = false;

  bool has(std::size_t n) const { return pos <= bytes.size() && bytes.size() - pos >= n; }
  std::uint64_t le(int width) {
    if (!has(width)) {
      overrun = true;
      return 0;
    }
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i) value |= std::uint64_t{bytes[pos + i]} << (8 * i);
    pos += width;
    return value;
  }
  std::uint16_t u16() { return static_cast<std::uint16_t>(le(2)); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(le(4)); }
  std::uint64_t u64() { return le(8); }
  Bytes take(std::size_t n) {
    if (!has(n)) {
      overrun = true;
      return {};
    }
    Bytes out(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
    return out;
  }
  std::uint32_t peek32() const {
    Cursor copy = *this;
    return copy.u32();
  }
};

// ---- Records.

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
  std::optional<std::uint16_t> name_length;
  std::optional<std::uint16_t> extra_length;
  Bytes name;
  Bytes extra;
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

inline LocalHeader read_local(Cursor& in) {
  LocalHeader h;
  h.signature = in.u32();
  h.version_needed = in.u16();
  h.flags = in.u16();
  h.method = in.u16();
  h.modified_time = in.u16();
  h.modified_date = in.u16();
  h.crc32 = in.u32();
  h.compressed_size = in.u32();
  h.uncompressed_size = in.u32();
  h.name_length = in.u16();
  h.extra_length = in.u16();
  h.name = in.take(*h.name_length);
  h.extra = in.take(*h.extra_length);
  return h;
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
  std::optional<std::uint16_t> name_length;
  std::optional<std::uint16_t> extra_length;
  std::optional<std::uint16_t> comment_length;
  std::uint16_t start_disk = 0;
  std::uint16_t internal_attributes = 0;
  std::uint32_t external_attributes = 0;
  std::uint32_t header_offset = 0;
  Bytes name;
  Bytes extra;
  Bytes comment;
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

inline CentralHeader read_central(Cursor& in) {
  CentralHeader h;
  h.signature = in.u32();
  h.version_made_by = in.u16();
  h.version_needed = in.u16();
  h.flags = in.u16();
  h.method = in.u16();
  h.modified_time = in.u16();
  h.modified_date = in.u16();
  h.crc32 = in.u32();
  h.compressed_size = in.u32();
  h.uncompressed_size = in.u32();
  h.name_length = in.u16();
  h.extra_length = in.u16();
  h.comment_length = in.u16();
  h.start_disk = in.u16();
  h.internal_attributes = in.u16();
  h.external_attributes = in.u32();
  h.header_offset = in.u32();
  h.name = in.take(*h.name_length);
  h.extra = in.take(*h.extra_length);
  h.comment = in.take(*h.comment_length);
  return h;
}

inline std::size_t record_size(const CentralHeader& h) {
  return 46 + h.name.size() + h.extra.size() + h.comment.size();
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

inline Zip64EndRecord read_zip64_end(Cursor& in) {
  Zip64EndRecord r;
  r.signature = in.u32();
  r.record_size = in.u64();
  r.version_made_by = in.u16();
  r.version_needed = in.u16();
  r.disk_number = in.u32();
  r.directory_disk = in.u32();
  r.entries_on_disk = in.u64();
  r.entries_total = in.u64();
  r.directory_size = in.u64();
  r.directory_offset = in.u64();
  return r;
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

inline Zip64Locator read_zip64_locator(Cursor& in) {
  Zip64Locator r;
  r.signature = in.u32();
  r.end_record_disk = in.u32();
  r.end_record_offset = in.u64();
  r.disk_count = in.u32();
  return r;
}

struct EndRecord {
  std::uint32_t signature = 0x06054B50;
  std::uint16_t disk_number = 0;
  std::uint16_t directory_disk = 0;
  std::uint16_t entries_on_disk = 0;
  std::uint16_t entries_total = 0;
  std::uint32_t directory_size = 0;
  std::uint32_t directory_offset = 0;
  std::optional<std::uint16_t> comment_length;
  Bytes comment;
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

inline EndRecord read_end(Cursor& in) {
  EndRecord r;
  r.signature = in.u32();
  r.disk_number = in.u16();
  r.directory_disk = in.u16();
  r.entries_on_disk = in.u16();
  r.entries_total = in.u16();
  r.directory_size = in.u32();
  r.directory_offset = in.u32();
  r.comment_length = in.u16();
  r.comment = in.take(*r.comment_length);
  return r;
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

}  // namespace zip_records
