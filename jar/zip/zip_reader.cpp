#include "zip/zip_reader.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "zip/central_directory.h"
#include "zip/cp437.h"
#include "zip/decompress.h"
#include "zip/heap_bytes.h"
#include "zip/utf8.h"
#include "zip/zip_format.h"
#include "zip/zip_records.h"

namespace jar {

namespace {

constexpr std::uint64_t kMaxFileOffset = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

Error invalid(const char* detail) { return Error(InvalidArchive{detail}); }
Error unsupported(const char* detail) { return Error(UnsupportedFeature{detail}); }

// Checks the AES extra field of a central header, when it has one, and says
// whether it does.
Result<bool> check_aes_field(std::span<const std::uint8_t> extra) {
  bool has_aes = false;
  ExtraFields fields(extra);
  while (std::optional<ExtraField> field = fields.next()) {
    if (field->id != kExtraAes) continue;
    if (field->data.size() != 7) return unsupported("AES extra data field has an unsupported length");
    ReadCursor aes(field->data);
    const std::uint16_t vendor_version = aes.u16();
    const std::uint16_t vendor = aes.u16();
    const std::uint8_t strength = aes.u8();
    if (vendor != kAesVendor) return invalid("Invalid AES vendor");
    if (vendor_version != 1 && vendor_version != 2) return invalid("Invalid AES vendor version");
    if (strength < 1 || strength > 3) return invalid("Invalid AES encryption strength");
    has_aes = true;
  }
  return has_aes;
}

// Where an entry lies in the file by its central record: from its local
// header through the end of its data, [start, end), the local header counted
// with the central record's name.
struct Extent {
  std::uint64_t start;
  std::uint64_t end;
};

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > kMaxU64 - b ? kMaxU64 : a + b;
}

// An entry's name as text. Flag bit 11 says UTF-8; without it the ZIP rule
// is code page 437, but Java's jar tool long wrote UTF-8 names without the
// flag, and Java ME runtimes read every name as UTF-8. So a flagless name
// that is well-formed UTF-8 keeps its bytes; only the others are code page 437.
std::string decoded_name(std::span<const std::uint8_t> name, std::uint16_t flags) {
  if (flags & kFlagUtf8Name) return to_valid_utf8(name);
  const std::string_view bytes(reinterpret_cast<const char*>(name.data()), name.size());
  if (decode_utf8(bytes)) return std::string(bytes);
  return cp437_to_utf8(name);
}

// The next central header as an entry of the archive.
Result<ZipEntry> read_entry(CentralDirectoryReader& reader, std::uint64_t shift, Extent& extent) {
  auto record = reader.next();
  if (!record) return record.error();
  const CentralHeader& header = record->fixed;
  std::span<const std::uint8_t> name = record->name();
  std::span<const std::uint8_t> extra = record->extra();

  ZipEntry entry;
  entry.name = decoded_name(name, header.flags);
  entry.flags = header.flags;
  entry.method = header.method;
  entry.crc32 = header.crc32;
  const EntrySizes sizes = entry_sizes(header, extra);
  entry.compressed_size = sizes.compressed_size;
  entry.uncompressed_size = sizes.uncompressed_size;
  entry.header_offset = sizes.header_offset;
  Result<bool> has_aes = check_aes_field(extra);
  if (!has_aes) return has_aes.error();
  if (entry.method == kMethodAes && !*has_aes) {
    return invalid("AES encryption without AES extra data field");
  }
  if (entry.header_offset > kMaxU64 - shift) return invalid("Archive header is too large");
  entry.header_offset += shift;
  extent.start = entry.header_offset;
  extent.end = saturating_add(
      saturating_add(entry.header_offset, kLocalHeaderSize + std::size_t{header.name_length}),
      entry.compressed_size);
  return entry;
}

// Whether any two entries share bytes of the file. Real archives never do;
// entries that point into one body let a small file decode without end.
bool any_overlap(std::vector<Extent>& extents) {
  auto by_start = [](const Extent& a, const Extent& b) { return a.start < b.start; };
  // Writers lay entries out in directory order, so the sort is rarely needed.
  if (!std::is_sorted(extents.begin(), extents.end(), by_start)) {
    std::sort(extents.begin(), extents.end(), by_start);
  }
  // Until the first overlap the ends rise with the starts, so the previous
  // end is the furthest one.
  for (std::size_t i = 1; i < extents.size(); ++i) {
    if (extents[i].start < extents[i - 1].end) return true;
  }
  return false;
}

}  // namespace

std::uint64_t ZipReader::record_bytes() const {
  std::uint64_t bytes = entries_.capacity() * sizeof(ZipEntry);
  for (const ZipEntry& entry : entries_) bytes += heap_bytes(entry.name);
  return bytes;
}

Result<ZipReader> ZipReader::open(std::unique_ptr<const ByteSource> source) {
  ArchiveFile file(std::move(source));
  auto file_size = file.size();
  if (!file_size) return file_size.error();
  auto directory = locate_central_directory(file, *file_size);
  if (!directory) return directory.error();
  if (directory->start > kMaxFileOffset) {
    return invalid("Could not seek to start of central directory");
  }

  CentralDirectoryReader reader(file, *file_size, *directory);
  std::vector<ZipEntry> entries;
  std::vector<Extent> extents;
  // A header takes at least its fixed part, so the file bounds the count
  // whatever the end record claims.
  std::uint64_t in_file = *file_size > directory->start ? *file_size - directory->start : 0;
  const auto count =
      static_cast<std::size_t>(std::min(directory->entries, in_file / kCentralHeaderSize));
  entries.reserve(count);
  extents.reserve(count);
  for (std::uint64_t i = 0; i < directory->entries; ++i) {
    Extent extent;
    auto entry = read_entry(reader, directory->shift, extent);
    if (!entry) return entry.error();
    entries.push_back(std::move(*entry));
    extents.push_back(extent);
  }
  if (any_overlap(extents)) return invalid("overlapped entries (possible zip bomb)");
  return ZipReader(std::move(file), *file_size, std::move(entries));
}

Result<std::vector<std::uint8_t>> ZipReader::read(std::size_t index) const {
  ByteBuffer contents;
  Result<Ok> done = read_into(index, contents);
  if (!done) return done.error();
  return std::vector<std::uint8_t>(contents.begin(), contents.end());
}

Result<Ok> ZipReader::read_into(std::size_t index, ByteBuffer& contents) const {
  return read_into(index, contents, *whole_);
}

Result<Ok> ZipReader::read_into(std::size_t index, ByteBuffer& contents, WholeInflater& whole) const {
  const ZipEntry& entry = entries_[index];
  // AES entries (method 99) are encrypted whatever their flag says.
  if ((entry.flags & kFlagEncrypted) || entry.method == kMethodAes) {
    return unsupported("Password required to decrypt file");
  }
  std::array<std::uint8_t, kLocalHeaderSize> header_bytes;
  auto read = file_.read_exact(entry.header_offset, header_bytes);
  if (!read) return read.error();
  LocalHeader header = read_local_header(header_bytes);
  if (header.signature != kLocalHeaderSignature) return invalid("Invalid local file header");
  const std::optional<Method> method = method_of(entry.method);
  if (!method) return unsupported("Compression method not supported");

  // The local name and extra field may differ from the central ones; their
  // lengths say where the data starts.
  std::uint64_t data_start =
      entry.header_offset + kLocalHeaderSize + header.name_length + header.extra_length;
  std::uint64_t length =
      data_start < file_size_ ? std::min(entry.compressed_size, file_size_ - data_start) : 0;
  auto decoded =
      decompress(*method, file_, data_start, length, entry.uncompressed_size, whole, contents);
  if (!decoded) return decoded.error();
  if (contents.size() != entry.uncompressed_size ||
      libdeflate_crc32(0, contents.data(), contents.size()) != entry.crc32) {
    return Error(CorruptSource{"Invalid checksum"});
  }
  return Ok{};
}

}  // namespace jar
