#include "jar/writer_layout.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "jar/archive_file.h"
#include "jar/byte_buffer.h"
#include "jar/zip_format.h"
#include "jar/zip_records.h"
#include "platform/file.h"

namespace jar {
namespace {

constexpr std::size_t kZip64Tail = kZip64EndRecordSize + kZip64LocatorSize;

bool read_exactly(const ArchiveFile& file, std::uint64_t offset, std::span<std::uint8_t> into) {
  auto got = file.read_at(offset, into);
  return got && *got == into.size();
}

bool same_bytes(const ByteBuffer& expected, std::span<const std::uint8_t> found) {
  return std::equal(expected.begin(), expected.end(), found.begin(), found.end());
}

// Where the central directory is, as the archive's end records tell it.
struct Directory {
  std::uint64_t entries;
  std::uint64_t offset;
  std::uint64_t end;  // the first byte after it: where the end records begin
};

// Reads the end records as a reader would (our writer leaves no comment, so
// the end record is the file's last 22 bytes), and accepts them only when our
// writer, given the counts they hold, puts exactly these bytes: the ZIP64 end
// record and locator when and only when it needs them, the 16- and 32-bit
// fields capped.
std::optional<Directory> find_directory(const ArchiveFile& file, std::uint64_t file_size) {
  if (file_size < kEndRecordSize) return std::nullopt;
  std::array<std::uint8_t, kZip64Tail + kEndRecordSize> tail{};
  const std::size_t tail_size = static_cast<std::size_t>(std::min<std::uint64_t>(file_size, tail.size()));
  const std::span<std::uint8_t> found = std::span(tail).last(tail_size);
  if (!read_exactly(file, file_size - tail_size, found)) return std::nullopt;
  const std::span<const std::uint8_t> end_bytes = found.last(kEndRecordSize);
  const EndRecord end = read_end_record(end_bytes);
  if (end.signature != kEndRecordSignature) return std::nullopt;

  Directory dir{end.entries_total, end.directory_offset, file_size - kEndRecordSize};
  std::uint64_t size = end.directory_size;
  std::span<const std::uint8_t> records = end_bytes;
  const std::span<const std::uint8_t> zip64_bytes(tail);
  const auto locator = read_zip64_locator(zip64_bytes.subspan(kZip64EndRecordSize, kZip64LocatorSize));
  if (tail_size == tail.size() && locator.signature == kZip64LocatorSignature) {
    const Zip64EndRecord zip64 = read_zip64_end_record(zip64_bytes.first(kZip64EndRecordSize));
    dir = Directory{zip64.entries_total, zip64.directory_offset, file_size - tail.size()};
    size = zip64.directory_size;
    records = found;
  }
  // The directory ends exactly where the end records begin.
  if (dir.offset > dir.end || dir.end - dir.offset != size) return std::nullopt;

  ByteBuffer expected;
  if (needs_zip64_end(dir.entries, size, dir.offset)) {
    put_zip64_end(expected, dir.entries, size, dir.offset);
    put_zip64_locator(expected, dir.end);
  }
  put_end_record(expected, dir.entries, size, dir.offset);
  if (!same_bytes(expected, records)) return std::nullopt;
  return dir;
}

// The values a central header stands for, taken as a reader takes them: a
// 32-bit field that holds 0xFFFFFFFF gives way to its ZIP64 value.
ZipEntryRecord entry_of(const CentralHeader& fixed, std::span<const std::uint8_t> header) {
  const std::span<const std::uint8_t> name = header.subspan(kCentralHeaderSize, fixed.name_length);
  const std::span<const std::uint8_t> extra =
      header.subspan(kCentralHeaderSize + fixed.name_length, fixed.extra_length);
  const EntrySizes sizes = entry_sizes(fixed, extra);
  ZipEntryRecord entry;
  entry.name.assign(name.begin(), name.end());
  entry.modified = fixed.modified;
  entry.crc32 = fixed.crc32;
  entry.compressed_size = sizes.compressed_size;
  entry.uncompressed_size = sizes.uncompressed_size;
  entry.header_offset = sizes.header_offset;
  return entry;
}

// The directory of a copy usually lies in the file's last 64 KiB: read them
// at once, and most directories need no read of their own.
constexpr std::uint64_t kTailBytes = 64 << 10;

// Reads the central directory through a window, so that a directory of
// thousands of headers beyond the tail costs a few reads rather than one or
// two per header. A header (46 bytes and three fields of up to 64 KiB) always
// fits in the window.
class DirectoryWindow {
 public:
  DirectoryWindow(const ArchiveFile& file, std::uint64_t end) : file_(file), end_(end) {}

  // The `size` bytes at `at`, all before the directory's end; nothing when
  // they are not there.
  std::optional<std::span<const std::uint8_t>> bytes(std::uint64_t at, std::size_t size) {
    if (at < start_ || at - start_ + size > window_.size()) {
      if (at > end_ || end_ - at < size) return std::nullopt;
      window_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, end_ - at)));
      if (!read_exactly(file_, at, window_)) return std::nullopt;
      start_ = at;
    }
    return std::span<const std::uint8_t>(window_).subspan(static_cast<std::size_t>(at - start_), size);
  }

 private:
  static constexpr std::size_t kWindowBytes = std::size_t{1} << 20;
  const ArchiveFile& file_;
  std::uint64_t end_;
  std::uint64_t start_ = 0;
  ByteBuffer window_;
};

}  // namespace

bool has_writer_layout(platform::File opened) {
  ArchiveFile file(std::move(opened));
  auto file_size = file.size();
  if (!file_size) return false;
  auto tail = file.read_tail(*file_size, kTailBytes);
  if (!tail || tail->size() < std::min(*file_size, kTailBytes)) return false;
  auto dir = find_directory(file, *file_size);
  if (!dir) return false;

  // Our writer puts each local header right after the data of the one before,
  // from the file's first byte on, and the directory right after the last.
  std::uint64_t next_local_header = 0;
  std::uint64_t at = dir->offset;
  DirectoryWindow directory(file, dir->end);
  ByteBuffer expected;
  for (std::uint64_t i = 0; i < dir->entries; ++i) {
    auto fixed_bytes = directory.bytes(at, kCentralHeaderSize);
    if (!fixed_bytes) return false;
    const CentralHeader fixed = read_central_header(*fixed_bytes);
    if (fixed.signature != kCentralHeaderSignature) return false;
    const std::size_t record_size =
        kCentralHeaderSize + fixed.name_length + fixed.extra_length + fixed.comment_length;
    auto found = directory.bytes(at, record_size);
    if (!found) return false;
    const std::span<const std::uint8_t> header = *found;
    // A header is ours when our writer, given the values it stands for, puts
    // exactly these bytes.
    const ZipEntryRecord entry = entry_of(fixed, header);
    expected.clear();
    put_central_header(expected, entry);
    if (!same_bytes(expected, header) || entry.header_offset != next_local_header) return false;
    // The entry's local header and data must fit before the directory.
    const std::uint64_t room = dir->offset - next_local_header;
    const std::uint64_t local_record = kLocalHeaderSize + entry.name.size();
    if (local_record > room || entry.compressed_size > room - local_record) return false;
    next_local_header += local_record + entry.compressed_size;
    at += record_size;
  }
  return at == dir->end && next_local_header == dir->offset;
}

}  // namespace jar
