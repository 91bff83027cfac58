#include "jar/zip_reader.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <optional>

#include "jar/cp437.h"
#include "jar/decompress.h"
#include "jar/utf8.h"
#include "jar/zip_format.h"

namespace jar {

namespace {

constexpr std::uint64_t kMaxCommentSize = 0xFFFF;
// The lowest end record position at which a ZIP64 end record can stand before it.
constexpr std::uint64_t kMinZip64EndRecordPosition = 60;

constexpr std::uint16_t kExtraZip64 = 0x0001;
constexpr std::uint16_t kExtraAes = 0x9901;
constexpr std::uint16_t kAesVendor = 0x4541;  // "AE"
constexpr std::uint16_t kFlagEncrypted = 1 << 0;
constexpr std::uint16_t kFlagUtf8Name = 1 << 11;
constexpr std::uint16_t kMethodAes = 99;

constexpr std::uint64_t kMaxFileOffset = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

// The central directory comes in one read when its recorded size is honest
// and below this; a larger or lying one is read on in pieces.
constexpr std::uint64_t kMaxDirectoryRead = std::uint64_t{64} << 20;
constexpr std::size_t kDirectoryRefill = std::size_t{1} << 20;
constexpr std::size_t kSearchChunk = std::size_t{1} << 20;

Error read_error(const platform::OsError& error) { return IoError::system(error.code); }
Error fill_error() { return IoError::fixed("failed to fill whole buffer"); }

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// Little-endian fields taken one after the other from a record in memory.
class Fields {
 public:
  explicit Fields(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint8_t u8() { return bytes_[pos_++]; }
  std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | u8() << 8); }
  std::uint32_t u32() {
    std::uint32_t low = u16();
    return low | std::uint32_t{u16()} << 16;
  }
  std::uint64_t u64() {
    std::uint64_t low = u32();
    return low | std::uint64_t{u32()} << 32;
  }
  std::size_t left() const { return bytes_.size() - pos_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// Fills `into` from `offset`; a file that ends first fails.
Result<Ok> read_exact(const ArchiveFile& file, std::uint64_t offset,
                      std::span<std::uint8_t> into) {
  if (offset > kMaxFileOffset - into.size()) return fill_error();
  auto got = file.read_at(offset, into);
  if (!got) return read_error(got.error());
  if (*got < into.size()) return fill_error();
  return Ok{};
}

struct EndRecord {
  std::uint32_t signature;
  std::uint16_t disk_number;
  std::uint16_t directory_disk;
  std::uint16_t entries_on_disk;
  std::uint16_t entries_total;
  std::uint32_t directory_size;
  std::uint32_t directory_offset;
  std::uint16_t comment_length;
};

EndRecord parse_end_record(std::span<const std::uint8_t> bytes) {
  Fields f(bytes);
  EndRecord r;
  r.signature = f.u32();
  r.disk_number = f.u16();
  r.directory_disk = f.u16();
  r.entries_on_disk = f.u16();
  r.entries_total = f.u16();
  r.directory_size = f.u32();
  r.directory_offset = f.u32();
  r.comment_length = f.u16();
  return r;
}

// A field at its largest value may stand for a ZIP64 value.
bool holds_largest_value(const EndRecord& r) {
  return r.disk_number == 0xFFFF || r.directory_disk == 0xFFFF || r.entries_on_disk == 0xFFFF ||
         r.entries_total == 0xFFFF || r.directory_size == 0xFFFFFFFF ||
         r.directory_offset == 0xFFFFFFFF;
}

struct Zip64Locator {
  std::uint32_t signature;
  std::uint32_t end_record_disk;
  std::uint64_t end_record_offset;
  std::uint32_t disk_count;
};

Zip64Locator parse_zip64_locator(std::span<const std::uint8_t> bytes) {
  Fields f(bytes);
  Zip64Locator r;
  r.signature = f.u32();
  r.end_record_disk = f.u32();
  r.end_record_offset = f.u64();
  r.disk_count = f.u32();
  return r;
}

struct Zip64EndRecord {
  std::uint32_t signature;
  std::uint64_t record_size;
  std::uint16_t version_made_by;
  std::uint16_t version_needed;
  std::uint32_t disk_number;
  std::uint32_t directory_disk;
  std::uint64_t entries_on_disk;
  std::uint64_t entries_total;
  std::uint64_t directory_size;
  std::uint64_t directory_offset;
};

Zip64EndRecord parse_zip64_end_record(std::span<const std::uint8_t> bytes) {
  Fields f(bytes);
  Zip64EndRecord r;
  r.signature = f.u32();
  r.record_size = f.u64();
  r.version_made_by = f.u16();
  r.version_needed = f.u16();
  r.disk_number = f.u32();
  r.directory_disk = f.u32();
  r.entries_on_disk = f.u64();
  r.entries_total = f.u64();
  r.directory_size = f.u64();
  r.directory_offset = f.u64();
  return r;
}

struct CentralHeader {
  std::uint32_t signature;
  std::uint16_t version_made_by;
  std::uint16_t version_needed;
  std::uint16_t flags;
  std::uint16_t method;
  std::uint16_t modified_time;
  std::uint16_t modified_date;
  std::uint32_t crc32;
  std::uint32_t compressed_size;
  std::uint32_t uncompressed_size;
  std::uint16_t name_length;
  std::uint16_t extra_length;
  std::uint16_t comment_length;
  std::uint16_t start_disk;
  std::uint16_t internal_attributes;
  std::uint32_t external_attributes;
  std::uint32_t header_offset;
};

CentralHeader parse_central_header(std::span<const std::uint8_t> bytes) {
  Fields f(bytes);
  CentralHeader r;
  r.signature = f.u32();
  r.version_made_by = f.u16();
  r.version_needed = f.u16();
  r.flags = f.u16();
  r.method = f.u16();
  r.modified_time = f.u16();
  r.modified_date = f.u16();
  r.crc32 = f.u32();
  r.compressed_size = f.u32();
  r.uncompressed_size = f.u32();
  r.name_length = f.u16();
  r.extra_length = f.u16();
  r.comment_length = f.u16();
  r.start_disk = f.u16();
  r.internal_attributes = f.u16();
  r.external_attributes = f.u32();
  r.header_offset = f.u32();
  return r;
}

struct LocalHeader {
  std::uint32_t signature;
  std::uint16_t version_needed;
  std::uint16_t flags;
  std::uint16_t method;
  std::uint16_t modified_time;
  std::uint16_t modified_date;
  std::uint32_t crc32;
  std::uint32_t compressed_size;
  std::uint32_t uncompressed_size;
  std::uint16_t name_length;
  std::uint16_t extra_length;
};

LocalHeader parse_local_header(std::span<const std::uint8_t> bytes) {
  Fields f(bytes);
  LocalHeader r;
  r.signature = f.u32();
  r.version_needed = f.u16();
  r.flags = f.u16();
  r.method = f.u16();
  r.modified_time = f.u16();
  r.modified_date = f.u16();
  r.crc32 = f.u32();
  r.compressed_size = f.u32();
  r.uncompressed_size = f.u32();
  r.name_length = f.u16();
  r.extra_length = f.u16();
  return r;
}

struct FoundEndRecord {
  std::uint64_t position;
  EndRecord record;
};

// The end record, searched backwards from the last place it fits through the
// longest comment it can have; the one nearest the end wins. The bytes read
// for the search stay with the file for later reads.
Result<std::optional<FoundEndRecord>> find_end_record(ArchiveFile& file, std::uint64_t file_size) {
  constexpr std::uint64_t kSearched = kEndRecordSize + kMaxCommentSize;
  auto tail = file.read_tail(file_size, kSearched);
  if (!tail) return read_error(tail.error());
  if (tail->size() < std::min(file_size, kSearched)) return fill_error();
  const std::uint64_t tail_start = file_size - tail->size();
  std::optional<FoundEndRecord> found;
  for (std::size_t i = tail->size() - kEndRecordSize + 1; i-- > 0;) {
    if (le32(&(*tail)[i]) == kEndRecordSignature) {
      found = FoundEndRecord{tail_start + i, parse_end_record(tail->subspan(i, kEndRecordSize))};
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
      if (le32(&chunk[i]) == kZip64EndRecordSignature) return std::optional<std::uint64_t>(pos + i);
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
  if (file_size < kEndRecordSize) return Error::invalid("Invalid zip header");
  auto found = find_end_record(file, file_size);
  if (!found) return found.error();
  if (!*found) return Error::invalid("Could not find central directory end");
  std::uint64_t end_position = (*found)->position;
  const EndRecord& end = (*found)->record;

  std::optional<Zip64Locator> locator;
  if (end_position >= kZip64LocatorSize) {
    std::array<std::uint8_t, kZip64LocatorSize> locator_bytes;
    auto read = read_exact(file, end_position - kZip64LocatorSize, locator_bytes);
    if (!read) return read.error();
    Zip64Locator candidate = parse_zip64_locator(locator_bytes);
    if (candidate.signature == kZip64LocatorSignature) locator = candidate;
  }

  if (!holds_largest_value(end)) {
    if (end.disk_number != end.directory_disk ||
        (locator && end.disk_number != locator->end_record_disk)) {
      return Error::unsupported("Support for multi-disk files is not implemented");
    }
  }

  if (!locator) {
    std::uint64_t recorded_end = std::uint64_t{end.directory_size} + end.directory_offset;
    if (end_position < recorded_end)
      return Error::invalid("Invalid central directory size or offset");
    return Directory{end_position - end.directory_size, end.directory_size, end.entries_on_disk,
                     end_position - recorded_end};
  }

  if (end_position < kMinZip64EndRecordPosition) {
    return Error::invalid("File cannot contain ZIP64 central directory end");
  }
  auto zip64_found = find_zip64_end_record(file, locator->end_record_offset,
                                           end_position - kMinZip64EndRecordPosition);
  if (!zip64_found) return zip64_found.error();
  if (!*zip64_found) return Error::invalid("Could not find ZIP64 central directory end");
  std::uint64_t zip64_position = **zip64_found;

  std::array<std::uint8_t, kZip64EndRecordSize> zip64_bytes;
  auto read = read_exact(file, zip64_position, zip64_bytes);
  if (!read) return read.error();
  Zip64EndRecord zip64 = parse_zip64_end_record(zip64_bytes);
  if (zip64.disk_number != zip64.directory_disk) {
    return Error::unsupported("Support for multi-disk files is not implemented");
  }
  std::uint64_t shift = zip64_position - locator->end_record_offset;
  if (zip64.directory_offset > kMaxU64 - shift) {
    return Error::invalid("Invalid central directory size or offset");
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

// Applies the extra fields of a central header: ZIP64 values stand in for the
// 32-bit fields that hold 0xFFFFFFFF, and an AES field must be well formed.
Result<Ok> apply_extra_fields(std::span<const std::uint8_t> extra, const CentralHeader& header,
                              ZipEntry& entry, bool& has_aes) {
  while (extra.size() >= 4) {
    Fields field_header(extra);
    std::uint16_t id = field_header.u16();
    std::uint16_t size = field_header.u16();
    // A field that runs past the extra data ends the scan without complaint.
    if (size > extra.size() - 4) break;
    std::span<const std::uint8_t> data = extra.subspan(4, size);
    extra = extra.subspan(4 + std::size_t{size});
    if (id == kExtraZip64) {
      Fields values(data);
      if (header.uncompressed_size == 0xFFFFFFFF && values.left() >= 8) {
        entry.uncompressed_size = values.u64();
      }
      if (header.compressed_size == 0xFFFFFFFF && values.left() >= 8) {
        entry.compressed_size = values.u64();
      }
      if (header.header_offset == 0xFFFFFFFF && values.left() >= 8) {
        entry.header_offset = values.u64();
      }
    } else if (id == kExtraAes) {
      if (size != 7) return Error::unsupported("AES extra data field has an unsupported length");
      Fields aes(data);
      std::uint16_t vendor_version = aes.u16();
      std::uint16_t vendor = aes.u16();
      std::uint8_t strength = aes.u8();
      if (vendor != kAesVendor) return Error::invalid("Invalid AES vendor");
      if (vendor_version != 1 && vendor_version != 2)
        return Error::invalid("Invalid AES vendor version");
      if (strength < 1 || strength > 3) return Error::invalid("Invalid AES encryption strength");
      has_aes = true;
    }
  }
  return Ok{};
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

Result<ZipEntry> read_central_header(DirectoryReader& reader, std::uint64_t shift,
                                     Extent& extent) {
  auto fixed = reader.take(kCentralHeaderSize);
  if (!fixed) return fixed.error();
  CentralHeader header = parse_central_header(*fixed);
  if (header.signature != kCentralHeaderSignature)
    return Error::invalid("Invalid Central Directory header");
  auto variable =
      reader.take(std::size_t{header.name_length} + header.extra_length + header.comment_length);
  if (!variable) return variable.error();
  std::span<const std::uint8_t> name = variable->first(header.name_length);
  std::span<const std::uint8_t> extra = variable->subspan(header.name_length, header.extra_length);

  ZipEntry entry;
  entry.name = header.flags & kFlagUtf8Name ? to_valid_utf8(name) : cp437_to_utf8(name);
  entry.flags = header.flags;
  entry.method = header.method;
  entry.crc32 = header.crc32;
  entry.compressed_size = header.compressed_size;
  entry.uncompressed_size = header.uncompressed_size;
  entry.header_offset = header.header_offset;
  bool has_aes = false;
  auto applied = apply_extra_fields(extra, header, entry, has_aes);
  if (!applied) return applied.error();
  if (entry.method == kMethodAes && !has_aes) {
    return Error::invalid("AES encryption without AES extra data field");
  }
  if (entry.header_offset > kMaxU64 - shift) return Error::invalid("Archive header is too large");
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

bool is_supported_method(std::uint16_t method) {
  return method == 0 || method == 8 || method == 12 || method == 93 || method == kMethodAes;
}

}  // namespace

Result<ZipReader> ZipReader::open(platform::File opened) {
  try {
    ArchiveFile file(std::move(opened));
    auto file_size = file.size();
    if (!file_size) return read_error(file_size.error());
    auto directory = locate_directory(file, *file_size);
    if (!directory) return directory.error();
    if (directory->start > kMaxFileOffset) {
      return Error::invalid("Could not seek to start of central directory");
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
      auto entry = read_central_header(reader, directory->shift, extent);
      if (!entry) return entry.error();
      entries.push_back(std::move(*entry));
      extents.push_back(extent);
    }
    if (any_overlap(extents)) return Error::invalid("overlapped entries (possible zip bomb)");
    return ZipReader(std::move(file), *file_size, std::move(entries));
  } catch (const std::bad_alloc&) {
    return Error(IoError::out_of_memory());
  }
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
    return Error::unsupported("Password required to decrypt file");
  }
  std::array<std::uint8_t, kLocalHeaderSize> header_bytes;
  auto read = read_exact(file_, entry.header_offset, header_bytes);
  if (!read) return read.error();
  LocalHeader header = parse_local_header(header_bytes);
  if (header.signature != kLocalHeaderSignature) return Error::invalid("Invalid local file header");
  if (!is_supported_method(entry.method))
    return Error::unsupported("Compression method not supported");

  // The local name and extra field may differ from the central ones; their
  // lengths say where the data starts.
  std::uint64_t data_start =
      entry.header_offset + kLocalHeaderSize + header.name_length + header.extra_length;
  std::uint64_t length =
      data_start < file_size_ ? std::min(entry.compressed_size, file_size_ - data_start) : 0;
  auto decoded =
      decompress(entry.method, file_, data_start, length, entry.uncompressed_size, contents);
  if (!decoded) return decoded.error();
  if (contents.size() != entry.uncompressed_size ||
      libdeflate_crc32(0, contents.data(), contents.size()) != entry.crc32) {
    return Error(IoError::fixed("Invalid checksum"));
  }
  return Ok{};
}

}  // namespace jar
