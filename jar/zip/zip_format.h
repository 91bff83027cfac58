#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "zip/byte_buffer.h"

namespace jar {

// What the ZIP format fixes, for the reader, the record writer and the layout
// check alike.

// Record signatures.
constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr std::uint32_t kEndRecordSignature = 0x06054B50;
constexpr std::uint32_t kZip64EndRecordSignature = 0x06064B50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;

// The fixed part of each record, before its names, extra fields and comment.
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kZip64EndRecordSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;

// The largest values of the 16- and 32-bit fields. A value beyond them needs
// ZIP64; a field that holds one may stand for a ZIP64 value instead.
constexpr std::uint64_t kMax16 = 0xFFFF;
constexpr std::uint64_t kMax32 = 0xFFFFFFFF;
// Names and comments carry their length in a 16-bit field.
constexpr std::size_t kMaxNameBytes = kMax16;
constexpr std::size_t kMaxCommentBytes = kMax16;

// General purpose bit flags.
constexpr std::uint16_t kFlagEncrypted = 1 << 0;
constexpr std::uint16_t kFlagUtf8Name = 1 << 11;

// Extra field IDs, and the vendor ID that an AES field carries ("AE").
constexpr std::uint16_t kExtraZip64 = 0x0001;
constexpr std::uint16_t kExtraAes = 0x9901;
constexpr std::uint16_t kAesVendor = 0x4541;

// The compression methods that the reader decodes, by their numbers in the
// records. Our writer uses Deflate only.
enum class Method : std::uint16_t {
  Stored = 0,
  Deflate = 8,
  Bzip2 = 12,
  Zstandard = 93,
};

// The method number of an AES-encrypted entry: its data is encrypted and its
// real method is inside the AES extra field.
constexpr std::uint16_t kMethodAes = 99;

// The method a record's number stands for; nothing when no decoder here
// knows it.
constexpr std::optional<Method> method_of(std::uint16_t number) {
  const Method method{number};
  switch (method) {
    case Method::Stored:
    case Method::Deflate:
    case Method::Bzip2:
    case Method::Zstandard:
      return method;
  }
  return std::nullopt;
}

// What our writer puts in the fields that do not depend on the entry.
constexpr std::uint16_t kVersionMadeBy = 0x032E;         // UNIX, 4.6
constexpr std::uint16_t kVersionNeeded = 20;             // 2.0: Deflate
constexpr std::uint16_t kVersionNeededZip64 = 45;        // 4.5: ZIP64 values
constexpr std::uint16_t kZip64EndVersion = 46;           // both versions of the ZIP64 end record
constexpr std::uint32_t kExternalAttributes = 0x81A40000;  // a regular file, mode 0644
// The size that a ZIP64 end record gives itself: the bytes after that field.
constexpr std::uint64_t kZip64EndRecordRest = kZip64EndRecordSize - 12;

// Little-endian fields taken one after the other from bytes in memory. The
// caller sees to it that they are there: a record's fixed part is read whole
// before its fields are taken.
class ReadCursor {
 public:
  explicit ReadCursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint8_t u8() { return take(1)[0]; }
  std::uint16_t u16() {
    const std::span<const std::uint8_t> b = take(2);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
  }
  std::uint32_t u32() {
    const std::uint32_t low = u16();
    return low | std::uint32_t{u16()} << 16;
  }
  std::uint64_t u64() {
    const std::uint64_t low = u32();
    return low | std::uint64_t{u32()} << 32;
  }
  // A field that no reader here uses, passed over.
  void skip(std::size_t n) { bytes_ = bytes_.subspan(n); }
  // The next `n` bytes as they are.
  std::span<const std::uint8_t> take(std::size_t n) {
    const std::span<const std::uint8_t> taken = bytes_.first(n);
    bytes_ = bytes_.subspan(n);
    return taken;
  }
  std::size_t left() const { return bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
};

// Little-endian fields put one after the other into room made for a record.
// Each field keeps the low bytes of the value it is given.
class WriteCursor {
 public:
  explicit WriteCursor(std::span<std::uint8_t> room) : room_(room) {}

  void u16(std::uint64_t value) { put(value, 2); }
  void u32(std::uint64_t value) { put(value, 4); }
  void u64(std::uint64_t value) { put(value, 8); }
  void bytes(std::string_view bytes) {
    std::copy(bytes.begin(), bytes.end(), room_.begin());
    room_ = room_.subspan(bytes.size());
  }

 private:
  void put(std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) room_[i] = static_cast<std::uint8_t>(value >> (8 * i));
    room_ = room_.subspan(static_cast<std::size_t>(size));
  }
  std::span<std::uint8_t> room_;
};

// Room for `size` more bytes at the end of `out`, to be filled by the cursor.
inline WriteCursor append_room(ByteBuffer& out, std::size_t size) {
  const std::size_t start = out.size();
  out.resize(start + size);
  return WriteCursor(std::span<std::uint8_t>(out).subspan(start));
}

}  // namespace jar
