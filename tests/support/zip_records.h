#pragma once

// The ZIP records as plain structs, one field a line in the order the format
// lays them out, with `put` to write one and `read_*` to read one back. The
// builder crafts archives from them and the walker checks written archives
// with them, so both speak of the same fields by the same names. Fields hold
// exactly what is written, so a test can break any of them; a length left
// empty is the length of the bytes it counts.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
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

// ---- Records. Each record's fields are listed once, in file order, and
// that list both writes and reads it, so the two cannot disagree.

// Writes the fields it is shown; a length left empty is the size of the bytes
// it counts.
struct FieldWriter {
  Bytes& out;
  void operator()(std::uint16_t v) { put16(out, v); }
  void operator()(std::uint32_t v) { put32(out, v); }
  void operator()(std::uint64_t v) { put64(out, v); }
  void length(const std::optional<std::uint16_t>& length, const Bytes& counted) {
    put16(out, length.value_or(static_cast<std::uint16_t>(counted.size())));
  }
  void counted(const Bytes& bytes, const std::optional<std::uint16_t>&) { put_bytes(out, bytes); }
};

// Reads the fields it is shown; the bytes a length counts are as many as it
// says.
struct FieldReader {
  Cursor& in;
  void operator()(std::uint16_t& v) { v = in.u16(); }
  void operator()(std::uint32_t& v) { v = in.u32(); }
  void operator()(std::uint64_t& v) { v = in.u64(); }
  void length(std::optional<std::uint16_t>& length, const Bytes&) { length = in.u16(); }
  void counted(Bytes& bytes, const std::optional<std::uint16_t>& length) { bytes = in.take(*length); }
};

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

struct Zip64Locator {
  std::uint32_t signature = 0x07064B50;
  std::uint32_t end_record_disk = 0;
  std::uint64_t end_record_offset = 0;
  std::uint32_t disk_count = 1;
};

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

// The fields from the flags to the uncompressed size stand alike in both
// headers of an entry.
template <class Visit, class Header>
void visit_entry_fields(Visit&& v, Header& h) {
  v(h.flags);
  v(h.method);
  v(h.modified_time);
  v(h.modified_date);
  v(h.crc32);
  v(h.compressed_size);
  v(h.uncompressed_size);
}

// The fields from the disk's number to the directory's offset stand alike in
// both end records, wider in the ZIP64 one.
template <class Visit, class EndRecordKind>
void visit_directory_fields(Visit&& v, EndRecordKind& r) {
  v(r.disk_number);
  v(r.directory_disk);
  v(r.entries_on_disk);
  v(r.entries_total);
  v(r.directory_size);
  v(r.directory_offset);
}

// `R` is the record itself to read it, or const to write it.
template <class Visit, class R>
  requires std::same_as<std::remove_const_t<R>, LocalHeader>
void visit_fields(Visit&& v, R& h) {
  v(h.signature);
  v(h.version_needed);
  visit_entry_fields(v, h);
  v.length(h.name_length, h.name);
  v.length(h.extra_length, h.extra);
  v.counted(h.name, h.name_length);
  v.counted(h.extra, h.extra_length);
}

template <class Visit, class R>
  requires std::same_as<std::remove_const_t<R>, CentralHeader>
void visit_fields(Visit&& v, R& h) {
  v(h.signature);
  v(h.version_made_by);
  v(h.version_needed);
  visit_entry_fields(v, h);
  v.length(h.name_length, h.name);
  v.length(h.extra_length, h.extra);
  v.length(h.comment_length, h.comment);
  v(h.start_disk);
  v(h.internal_attributes);
  v(h.external_attributes);
  v(h.header_offset);
  v.counted(h.name, h.name_length);
  v.counted(h.extra, h.extra_length);
  v.counted(h.comment, h.comment_length);
}

template <class Visit, class R>
  requires std::same_as<std::remove_const_t<R>, Zip64EndRecord>
void visit_fields(Visit&& v, R& r) {
  v(r.signature);
  v(r.record_size);
  v(r.version_made_by);
  v(r.version_needed);
  visit_directory_fields(v, r);
}

template <class Visit, class R>
  requires std::same_as<std::remove_const_t<R>, Zip64Locator>
void visit_fields(Visit&& v, R& r) {
  v(r.signature);
  v(r.end_record_disk);
  v(r.end_record_offset);
  v(r.disk_count);
}

template <class Visit, class R>
  requires std::same_as<std::remove_const_t<R>, EndRecord>
void visit_fields(Visit&& v, R& r) {
  v(r.signature);
  visit_directory_fields(v, r);
  v.length(r.comment_length, r.comment);
  v.counted(r.comment, r.comment_length);
}

template <class T>
concept Record = std::same_as<T, LocalHeader> || std::same_as<T, CentralHeader> ||
                 std::same_as<T, Zip64EndRecord> || std::same_as<T, Zip64Locator> || std::same_as<T, EndRecord>;

template <Record R>
void put(Bytes& out, const R& record) {
  visit_fields(FieldWriter{out}, record);
}

template <Record R>
R read_record(Cursor& in) {
  R record;
  visit_fields(FieldReader{in}, record);
  return record;
}

inline LocalHeader read_local(Cursor& in) { return read_record<LocalHeader>(in); }
inline CentralHeader read_central(Cursor& in) { return read_record<CentralHeader>(in); }
inline Zip64EndRecord read_zip64_end(Cursor& in) { return read_record<Zip64EndRecord>(in); }
inline Zip64Locator read_zip64_locator(Cursor& in) { return read_record<Zip64Locator>(in); }
inline EndRecord read_end(Cursor& in) { return read_record<EndRecord>(in); }

inline std::size_t record_size(const CentralHeader& h) {
  return 46 + h.name.size() + h.extra.size() + h.comment.size();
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
