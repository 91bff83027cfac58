#include "jar/zip_reader.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "jar/cp437.h"
#include "jar/decompress.h"
#include "jar/utf8.h"
#include "jar/zip_format.h"
#include "jar/zip_records.h"

namespace jar {

namespace {

// The lowest end record position at which a ZIP64 end record can stand before it.
constexpr std::uint64_t kMinZip64EndRecordPosition = 60;

constexpr std::uint64_t kMaxFileOffset = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

// The central directory comes in one read when its recorded size is honest
// and below this; a larger or lying one is read on in pieces.
constexpr std::uint64_t kMaxDirectoryRead = std::uint64_t{64} << 20;
constexpr std::size_t kDirectoryRefill = std::size_t{1} << 20;
constexpr std::size_t kSearchChunk = std::size_t{1} << 20;

Error fill_error() { return Error(CorruptSource{"failed to fill whole buffer"}); }
Error invalid(const char* detail) { return Error(InvalidArchive{detail}); }
Error unsupported(const char* detail) { return Error(UnsupportedFeature{detail}); }

std::uint32_t signature_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return ReadCursor(bytes.subspan(at, 4)).u32();
}

// Fills `into` from `offset`; a file that ends first fails.
Result<Ok> read_exact(const ArchiveFile& file, std::uint64_t offset,
                      std::span<std::uint8_t> into) {
  if (offset > kMaxFileOffset - into.size()) return fill_error();
  auto got = file.read_at(offset, into);
  if (!got) return os_failure(got.error());
  if (*got < into.size()) return fill_error();
  return Ok{};
}

// A field at its largest value may stand for a ZIP64 value.
bool holds_largest_value(const EndRecord& r) {
  return r.disk_number == kMax16 || r.directory_disk == kMax16 || r.entries_on_disk == kMax16 ||
         r.entries_total == kMax16 || r.directory_size == kMax32 || r.directory_offset == kMax32;
}

struct FoundEndRecord {
  std::uint64_t position;
  EndRecord record;
};

// The end record, searched backwards from the last place it fits through the
// longest comment it can have; the one nearest the end wins. The bytes read
// for the search stay with the file for later reads.
Result<std::optional<FoundEndRecord>> find_end_record(ArchiveFile& file, std::uint64_t file_size) {
  constexpr std::uint64_t kSearched = kEndRecordSize + kMaxCommentBytes;
  auto tail = file.read_tail(file_size, kSearched);
  if (!tail) return os_failure(tail.error());
  if (tail->size() < std::min(file_size, kSearched)) return fill_error();
  const std::uint64_t tail_start = file_size - tail->size();
  std::optional<FoundEndRecord> found;
  for (std::size_t i = tail->size() - kEndRecordSize + 1; i-- > 0;) {
    if (signature_at(*tail, i) == kEndRecordSignature) {
      found = FoundEndRecord{tail_start + i, read_end_record(tail->subspan(i, kEndRecordSize))};
      break;
    }
  }
  return found;
}

// Where the ZIP64 end record lies: searched forwards from the position the
// locator records, so that bytes before the archive move it later, up to `last`.
Result<std::optional<std::uint64_t>> find_zip64_end_record(const ArchiveFile& file,
                                                           std::uint64_t first,
                                                           std::uint64_t last) {
  std::vector<std::uint8_t> chunk;
  for (std::uint64_t pos = first; pos <= last;) {
    std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>(kSearchChunk, last - pos + 4));
    chunk.resize(length);
    auto read = read_exact(file, pos, chunk);
    if (!read) return read.error();
    for (std::size_t i = 0; i + 4 <= length; ++i) {
      if (signature_at(chunk, i) == kZip64EndRecordSignature) return std::optional<std::uint64_t>(pos + i);
    }
    pos += length - 3;
  }
  return std::optional<std::uint64_t>();
}

// Where the central directory starts, how many headers it holds and how many
// bytes it should take, with the shift that moves every recorded position.
struct Directory {
  std::uint64_t start;
  std::uint64_t size;
  std::uint64_t entries;
  std::uint64_t shift;
};

Result<Directory> locate_directory(ArchiveFile& file, std::uint64_t file_size) {
  if (file_size < kEndRecordSize) return invalid("Invalid zip header");
  auto found = find_end_record(file, file_size);
  if (!found) return found.error();
  if (!*found) return invalid("Could not find central directory end");
  std::uint64_t end_position = (*found)->position;
  const EndRecord& end = (*found)->record;

  std::optional<Zip64Locator> locator;
  if (end_position >= kZip64LocatorSize) {
    std::array<std::uint8_t, kZip64LocatorSize> locator_bytes;
    auto read = read_exact(file, end_position - kZip64LocatorSize, locator_bytes);
    if (!read) return read.error();
    Zip64Locator candidate = read_zip64_locator(locator_bytes);
    if (candidate.signature == kZip64LocatorSignature) locator = candidate;
  }

  if (!holds_largest_value(end)) {
    if (end.disk_number != end.directory_disk ||
        (locator && end.disk_number != locator->end_record_disk)) {
      return unsupported("Support for multi-disk files is not implemented");
    }
  }

  if (!locator) {
    std::uint64_t recorded_end = std::uint64_t{end.directory_size} + end.directory_offset;
    if (end_position < recorded_end)
      return invalid("Invalid central directory size or offset");
    return Directory{end_position - end.directory_size, end.directory_size, end.entries_on_disk,
                     end_position - recorded_end};
  }

  if (end_position < kMinZip64EndRecordPosition) {
    return invalid("File cannot contain ZIP64 central directory end");
  }
  auto zip64_found = find_zip64_end_record(file, locator->end_record_offset,
                                           end_position - kMinZip64EndRecordPosition);
  if (!zip64_found) return zip64_found.error();
  if (!*zip64_found) return invalid("Could not find ZIP64 central directory end");
  std::uint64_t zip64_position = **zip64_found;

  std::array<std::uint8_t, kZip64EndRecordSize> zip64_bytes;
  auto read = read_exact(file, zip64_position, zip64_bytes);
  if (!read) return read.error();
  Zip64EndRecord zip64 = read_zip64_end_record(zip64_bytes);
  if (zip64.disk_number != zip64.directory_disk) {
    return unsupported("Support for multi-disk files is not implemented");
  }
  std::uint64_t shift = zip64_position - locator->end_record_offset;
  if (zip64.directory_offset > kMaxU64 - shift) {
    return invalid("Invalid central directory size or offset");
  }
  return Directory{zip64.directory_offset + shift, zip64.directory_size, zip64.entries_total,
                   shift};
}

// The central directory read in order: one large read, refilled only when a
// header runs past what the recorded size promised.
class DirectoryReader {
 public:
  DirectoryReader(const ArchiveFile& file, std::uint64_t file_size, const Directory& directory)
      : file_(file),
        file_size_(file_size),
        next_(directory.start),
        first_read_(static_cast<std::size_t>(std::min(directory.size, kMaxDirectoryRead))) {}

  // The next `n` bytes of the directory.
  Result<std::span<const std::uint8_t>> take(std::size_t n) {
    if (buffer_.size() - pos_ < n) {
      auto filled = refill(n);
      if (!filled) return filled.error();
    }
    std::span<const std::uint8_t> bytes(buffer_.data() + pos_, n);
    pos_ += n;
    return bytes;
  }

 private:
  Result<Ok> refill(std::size_t n) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos_));
    pos_ = 0;
    std::size_t missing = n - buffer_.size();
    std::uint64_t in_file = next_ < file_size_ ? file_size_ - next_ : 0;
    if (in_file < missing) return fill_error();
    std::size_t chunk = std::max(missing, first_read_ ? first_read_ : kDirectoryRefill);
    first_read_ = 0;
    chunk = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, in_file));
    std::size_t kept = buffer_.size();
    buffer_.resize(kept + chunk);
    auto read = read_exact(file_, next_, std::span<std::uint8_t>(buffer_).subspan(kept));
    if (!read) return read.error();
    next_ += chunk;
    return Ok{};
  }

  const ArchiveFile& file_;
  std::uint64_t file_size_;
  std::uint64_t next_;  // file position just after the buffered bytes
  std::size_t first_read_;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0;
};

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
Result<ZipEntry> read_entry(DirectoryReader& reader, std::uint64_t shift, Extent& extent) {
  auto fixed = reader.take(kCentralHeaderSize);
  if (!fixed) return fixed.error();
  const CentralHeader header = read_central_header(*fixed);
  if (header.signature != kCentralHeaderSignature) return invalid("Invalid Central Directory header");
  auto variable =
      reader.take(std::size_t{header.name_length} + header.extra_length + header.comment_length);
  if (!variable) return variable.error();
  std::span<const std::uint8_t> name = variable->first(header.name_length);
  std::span<const std::uint8_t> extra = variable->subspan(header.name_length, header.extra_length);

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

Result<ZipReader> ZipReader::open(platform::File opened) {
  ArchiveFile file(std::move(opened));
  auto file_size = file.size();
  if (!file_size) return os_failure(file_size.error());
  auto directory = locate_directory(file, *file_size);
  if (!directory) return directory.error();
  if (directory->start > kMaxFileOffset) {
    return invalid("Could not seek to start of central directory");
  }

  DirectoryReader reader(file, *file_size, *directory);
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
  const ZipEntry& entry = entries_[index];
  // AES entries (method 99) are encrypted whatever their flag says.
  if ((entry.flags & kFlagEncrypted) || entry.method == kMethodAes) {
    return unsupported("Password required to decrypt file");
  }
  std::array<std::uint8_t, kLocalHeaderSize> header_bytes;
  auto read = read_exact(file_, entry.header_offset, header_bytes);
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
      decompress(*method, file_, data_start, length, entry.uncompressed_size, contents);
  if (!decoded) return decoded.error();
  if (contents.size() != entry.uncompressed_size ||
      libdeflate_crc32(0, contents.data(), contents.size()) != entry.crc32) {
    return Error(CorruptSource{"Invalid checksum"});
  }
  return Ok{};
}

}  // namespace jar
