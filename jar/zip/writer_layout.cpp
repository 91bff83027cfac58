#include "zip/writer_layout.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "zip/archive_file.h"
#include "zip/byte_buffer.h"
#include "zip/central_directory.h"
#include "zip/zip_format.h"
#include "zip/zip_records.h"

namespace jar {
namespace {

bool same_bytes(std::span<const std::uint8_t> expected, std::span<const std::uint8_t> found) {
  return std::equal(expected.begin(), expected.end(), found.begin(), found.end());
}

// Whether the end records, found as a reader finds them, stand where and as
// our writer puts them: the end record without comment as the file's last
// bytes, the directory from right after the last entry's data to where the
// end records begin, and the ZIP64 end record and locator when and only when
// our writer, given the counts the records hold, needs them, with the 16- and
// 32-bit fields capped.
bool end_records_are_ours(const ArchiveFile& file, std::uint64_t file_size,
                          const CentralDirectoryLocation& directory) {
  if (directory.end_record_position != file_size - kEndRecordSize || directory.shift != 0) return false;
  const std::uint64_t records_start =
      directory.zip64_end_record_position.value_or(directory.end_record_position);
  if (directory.start > records_start || records_start - directory.start != directory.size) return false;

  ByteBuffer expected;
  if (needs_zip64_end(directory.entries, directory.size, directory.start)) {
    put_zip64_end(expected, directory.entries, directory.size, directory.start);
    put_zip64_locator(expected, records_start);
  }
  put_end_record(expected, directory.entries, directory.size, directory.start);
  if (file_size - records_start != expected.size()) return false;
  std::vector<std::uint8_t> found(expected.size());
  return file.read_exact(records_start, found) && same_bytes(expected, found);
}

// The values a central header stands for, taken as a reader takes them: a
// 32-bit field that holds 0xFFFFFFFF gives way to its ZIP64 value.
ZipEntryRecord entry_of(const CentralRecord& record) {
  const std::span<const std::uint8_t> name = record.name();
  const EntrySizes sizes = entry_sizes(record.fixed, record.extra());
  ZipEntryRecord entry;
  entry.name.assign(name.begin(), name.end());
  entry.modified = record.fixed.modified;
  entry.crc32 = record.fixed.crc32;
  entry.compressed_size = sizes.compressed_size;
  entry.uncompressed_size = sizes.uncompressed_size;
  entry.header_offset = sizes.header_offset;
  return entry;
}

}  // namespace

bool has_writer_layout(std::unique_ptr<const ByteSource> source) {
  ArchiveFile file(std::move(source));
  auto file_size = file.size();
  if (!file_size) return false;
  auto directory = locate_central_directory(file, *file_size);
  if (!directory || !end_records_are_ours(file, *file_size, *directory)) return false;

  // Our writer puts each local header right after the data of the one before,
  // from the file's first byte on, and the directory right after the last.
  std::uint64_t next_local_header = 0;
  std::uint64_t directory_read = 0;
  CentralDirectoryReader reader(file, *file_size, *directory);
  ByteBuffer expected;
  for (std::uint64_t i = 0; i < directory->entries; ++i) {
    auto record = reader.next();
    if (!record) return false;
    // A header is ours when our writer, given the values it stands for, puts
    // exactly these bytes.
    const ZipEntryRecord entry = entry_of(*record);
    expected.clear();
    put_central_header(expected, entry);
    const std::span<const std::uint8_t> put(expected);
    if (put.size() != kCentralHeaderSize + record->variable.size() ||
        !same_bytes(put.first(kCentralHeaderSize), record->fixed_bytes) ||
        !same_bytes(put.subspan(kCentralHeaderSize), record->variable) ||
        entry.header_offset != next_local_header) {
      return false;
    }
    // The entry's local header and data must fit before the directory.
    const std::uint64_t room = directory->start - next_local_header;
    const std::uint64_t local_record = kLocalHeaderSize + entry.name.size();
    if (local_record > room || entry.compressed_size > room - local_record) return false;
    next_local_header += local_record + entry.compressed_size;
    directory_read += put.size();
  }
  return directory_read == directory->size && next_local_header == directory->start;
}

}  // namespace jar
