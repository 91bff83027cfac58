#include "jar/writer_layout.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "jar/archive_file.h"
#include "jar/zip_format.h"
#include "platform/file.h"

namespace jar {
namespace {

// What our writer puts in every central header (zip_records.cpp).
constexpr std::uint16_t kVersionMadeBy = 0x032E;
constexpr std::uint16_t kDeflate = 8;
constexpr std::uint32_t kExternalAttributes = 0x81A40000;

std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(u16(b, at)) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}
std::uint64_t u64(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint64_t>(u32(b, at)) | static_cast<std::uint64_t>(u32(b, at + 4)) << 32;
}

bool read_exactly(const ArchiveFile& file, std::uint64_t offset, std::span<std::uint8_t> into) {
  auto got = file.read_at(offset, into);
  return got && *got == into.size();
}

// Where the central directory is, as the archive's end records tell it.
struct Directory {
  std::uint64_t entries;
  std::uint64_t offset;
  std::uint64_t end;  // the first byte after it: where the end records begin
};

std::optional<Directory> find_directory(const ArchiveFile& file, std::uint64_t file_size) {
  if (file_size < kEndRecordSize) return std::nullopt;
  std::array<std::uint8_t, kEndRecordSize> end;
  std::uint64_t end_at = file_size - kEndRecordSize;
  // Our writer leaves no comment, so the end record is the file's last 22 bytes.
  if (!read_exactly(file, end_at, end)) return std::nullopt;
  if (u32(end, 0) != kEndRecordSignature || u16(end, 4) != 0 || u16(end, 6) != 0 || u16(end, 20) != 0)
    return std::nullopt;
  Directory dir{u16(end, 10), u32(end, 16), end_at};
  std::uint64_t size = u32(end, 12);

  if (end_at >= kZip64LocatorSize + kZip64EndRecordSize) {
    std::array<std::uint8_t, kZip64LocatorSize> locator;
    if (!read_exactly(file, end_at - kZip64LocatorSize, locator)) return std::nullopt;
    if (u32(locator, 0) == kZip64LocatorSignature) {
      std::uint64_t record_at = u64(locator, 8);
      if (record_at != end_at - kZip64LocatorSize - kZip64EndRecordSize) return std::nullopt;
      std::array<std::uint8_t, kZip64EndRecordSize> record;
      if (!read_exactly(file, record_at, record)) return std::nullopt;
      if (u32(record, 0) != kZip64EndRecordSignature || u64(record, 4) != kZip64EndRecordSize - 12)
        return std::nullopt;
      dir = Directory{u64(record, 32), u64(record, 48), record_at};
      size = u64(record, 40);
    }
  }
  // The directory ends exactly where the end records begin.
  if (dir.offset > dir.end || dir.end - dir.offset != size) return std::nullopt;
  return dir;
}

// The directory of a copy usually lies in the file's last 64 KiB: read them
// at once, and each header needs no read of its own.
constexpr std::uint64_t kTailBytes = 64 << 10;

}  // namespace

bool has_writer_layout(const std::string& path) {
  auto opened = platform::File::open_read(path);
  if (!opened) return false;
  ArchiveFile file(std::move(opened).value());
  auto file_size = file.size();
  if (!file_size) return false;
  auto tail = file.read_tail(*file_size, kTailBytes);
  if (!tail || tail->size() < std::min(*file_size, kTailBytes)) return false;
  auto dir = find_directory(file, *file_size);
  if (!dir) return false;

  std::uint64_t at = dir->offset;
  std::array<std::uint8_t, kCentralHeaderSize> header;
  for (std::uint64_t i = 0; i < dir->entries; ++i) {
    if (dir->end - at < kCentralHeaderSize || !read_exactly(file, at, header)) return false;
    if (u32(header, 0) != kCentralHeaderSignature || u16(header, 4) != kVersionMadeBy ||
        u16(header, 10) != kDeflate || u16(header, 30) != 0 || u16(header, 32) != 0 ||
        u32(header, 38) != kExternalAttributes)
      return false;
    std::uint64_t record_size = kCentralHeaderSize + u16(header, 28);
    if (dir->end - at < record_size) return false;
    at += record_size;
  }
  return at == dir->end;
}

}  // namespace jar
