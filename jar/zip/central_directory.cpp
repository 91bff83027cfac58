/*
 * Finds an archive's central directory from its end records and then reads its headers one after
 * another. locate_central_directory searches the file's tail for the end record, looks for a ZIP64
 * locator right before it and, if there is one, takes the directory's numbers from the ZIP64 end
 * record instead. The result tells CentralDirectoryReader where to start and how much to read
 * first. Each call of next consumes the reader's buffer through take, which calls refill when too
 * few bytes are left.
 */
#include "zip/central_directory.h"

#include <algorithm>
#include <limits>

namespace jar {

namespace {

// The lowest end record position at which a ZIP64 end record can stand before it.
constexpr std::uint64_t kMinZip64EndRecordPosition = 60;

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

// The central directory comes in one read when its recorded size is honest
// and below this; a larger or lying one is read on in pieces.
constexpr std::uint64_t kMaxDirectoryRead = std::uint64_t{64} << 20;
constexpr std::size_t kDirectoryRefill = std::size_t{1} << 20;
constexpr std::size_t kSearchChunk = std::size_t{1} << 20;

Error fill_error() { return Error(CorruptSource{"failed to fill whole buffer"}); }
Error invalid(const char* detail) { return Error(InvalidArchive{detail}); }
Error unsupported(const char* detail) { return Error(UnsupportedFeature{detail}); }

// Needs four bytes from `at` on; both search loops bound their index accordingly.
std::uint32_t signature_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return ReadCursor(bytes.subspan(at, 4)).u32();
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
// longest comment it can have; the one nearest the end wins.
Result<std::optional<FoundEndRecord>> find_end_record(ArchiveFile& file, std::uint64_t file_size) {
  constexpr std::uint64_t kSearched = kEndRecordSize + kMaxCommentBytes;
  auto tail = file.read_tail(file_size, kSearched);
  if (!tail) return tail.error();
  // Passing this test also means the tail has room for one end record, since the caller refuses
  // smaller files; otherwise the loop's start value would wrap.
  if (tail->size() < std::min(file_size, kSearched)) return fill_error();
  const std::uint64_t tail_start = file_size - tail->size();
  std::optional<FoundEndRecord> found;
  // The decrement in the condition makes the first index tried the tail's size less
  // kEndRecordSize, and the last one 0. A tail of exactly kEndRecordSize bytes is tried at index 0
  // alone.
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
  // When `first` lies beyond `last`, nothing is read and the result is empty.
  for (std::uint64_t pos = first; pos <= last;) {
    // The 4 lets a signature that starts right at `last` be read whole.
    std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>(kSearchChunk, last - pos + 4));
    chunk.resize(length);
    auto read = file.read_exact(pos, chunk);
    if (!read) return read.error();
    for (std::size_t i = 0; i + 4 <= length; ++i) {
      if (signature_at(chunk, i) == kZip64EndRecordSignature) return std::optional<std::uint64_t>(pos + i);
    }
    // Neighbouring chunks overlap by three bytes, so a signature across their border is still
    // found. After a final chunk of last - pos + 4 bytes, pos becomes last + 1, which ends the
    // loop.
    pos += length - 3;
  }
  return std::optional<std::uint64_t>();
}

}  // namespace

Result<CentralDirectoryLocation> locate_central_directory(ArchiveFile& file, std::uint64_t file_size) {
  if (file_size < kEndRecordSize) return invalid("Invalid zip header");
  auto found = find_end_record(file, file_size);
  if (!found) return found.error();
  if (!*found) return invalid("Could not find central directory end");
  std::uint64_t end_position = (*found)->position;
  const EndRecord& end = (*found)->record;

  std::optional<Zip64Locator> locator;
  // Nearer to the file's start there is no room for a locator, and the subtraction would wrap.
  if (end_position >= kZip64LocatorSize) {
    std::array<std::uint8_t, kZip64LocatorSize> locator_bytes;
    auto read = file.read_exact(end_position - kZip64LocatorSize, locator_bytes);
    if (!read) return read.error();
    Zip64Locator candidate = read_zip64_locator(locator_bytes);
    if (candidate.signature == kZip64LocatorSignature) locator = candidate;
  }

  // With a field at its largest value the disk numbers may not be the real ones, so they are not
  // compared here; a ZIP64 end record has its own compared below.
  if (!holds_largest_value(end)) {
    if (end.disk_number != end.directory_disk ||
        (locator && end.disk_number != locator->end_record_disk)) {
      return unsupported("Support for multi-disk files is not implemented");
    }
  }

  if (!locator) {
    // Summed in 64 bits, as two 32-bit fields can overflow. An end record at 1100 with size 200
    // and offset 800 gives a recorded end of 1000, so the directory starts at 900 and the shift is
    // 100.
    std::uint64_t recorded_end = std::uint64_t{end.directory_size} + end.directory_offset;
    if (end_position < recorded_end)
      return invalid("Invalid central directory size or offset");
    return CentralDirectoryLocation{end_position - end.directory_size, end.directory_size,
                                    end.entries_on_disk, end_position - recorded_end, end_position,
                                    std::nullopt};
  }

  // Keeps the search's upper bound below from wrapping.
  if (end_position < kMinZip64EndRecordPosition) {
    return invalid("File cannot contain ZIP64 central directory end");
  }
  auto zip64_found = find_zip64_end_record(file, locator->end_record_offset,
                                           end_position - kMinZip64EndRecordPosition);
  if (!zip64_found) return zip64_found.error();
  if (!*zip64_found) return invalid("Could not find ZIP64 central directory end");
  std::uint64_t zip64_position = **zip64_found;

  std::array<std::uint8_t, kZip64EndRecordSize> zip64_bytes;
  auto read = file.read_exact(zip64_position, zip64_bytes);
  if (!read) return read.error();
  Zip64EndRecord zip64 = read_zip64_end_record(zip64_bytes);
  if (zip64.disk_number != zip64.directory_disk) {
    return unsupported("Support for multi-disk files is not implemented");
  }
  // The search began at the recorded offset, so this cannot go below 0. A record noted at 5000 but
  // found at 5100 gives a shift of 100, and a directory recorded at 4000 is then read from 4100.
  std::uint64_t shift = zip64_position - locator->end_record_offset;
  if (zip64.directory_offset > kMaxU64 - shift) {
    return invalid("Invalid central directory size or offset");
  }
  return CentralDirectoryLocation{zip64.directory_offset + shift, zip64.directory_size,
                                  zip64.entries_total, shift, end_position, zip64_position};
}

// A recorded size of 0 leaves first_read_ at 0, and the first refill then uses kDirectoryRefill.
CentralDirectoryReader::CentralDirectoryReader(const ArchiveFile& file, std::uint64_t file_size,
                                               const CentralDirectoryLocation& location)
    : file_(file),
      file_size_(file_size),
      next_(location.start),
      first_read_(static_cast<std::size_t>(std::min(location.size, kMaxDirectoryRead))) {}

Result<CentralRecord> CentralDirectoryReader::next() {
  auto fixed = take(kCentralHeaderSize);
  if (!fixed) return fixed.error();
  CentralRecord record;
  // Copied out because the take for the variable part may refill the buffer, which invalidates the
  // span in `fixed`.
  std::copy(fixed->begin(), fixed->end(), record.fixed_bytes.begin());
  record.fixed = read_central_header(record.fixed_bytes);
  if (record.fixed.signature != kCentralHeaderSignature) {
    return invalid("Invalid Central Directory header");
  }
  auto variable = take(std::size_t{record.fixed.name_length} + record.fixed.extra_length +
                       record.fixed.comment_length);
  if (!variable) return variable.error();
  record.variable = *variable;
  return record;
}

Result<std::span<const std::uint8_t>> CentralDirectoryReader::take(std::size_t n) {
  // pos_ never passes the buffer's size, so the difference is the count of unread bytes.
  if (buffer_.size() - pos_ < n) {
    auto filled = refill(n);
    if (!filled) return filled.error();
  }
  std::span<const std::uint8_t> bytes(buffer_.data() + pos_, n);
  pos_ += n;
  return bytes;
}

Result<Ok> CentralDirectoryReader::refill(std::size_t n) {
  // Drops the bytes already handed out and moves the unread rest to the front.
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos_));
  pos_ = 0;
  // At least 1, because take calls this only when fewer than n bytes are left.
  std::size_t missing = n - buffer_.size();
  std::uint64_t in_file = next_ < file_size_ ? file_size_ - next_ : 0;
  if (in_file < missing) return fill_error();
  // With 30 bytes kept and 100 asked for, 70 are missing, but a later refill still reads 1 MiB if
  // the file has that much. The cap by in_file cannot cut the chunk below `missing`, which was
  // tested just before.
  std::size_t chunk = std::max(missing, first_read_ ? first_read_ : kDirectoryRefill);
  first_read_ = 0;
  chunk = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, in_file));
  std::size_t kept = buffer_.size();
  buffer_.resize(kept + chunk);
  auto read = file_.read_exact(next_, std::span<std::uint8_t>(buffer_).subspan(kept));
  if (!read) return read.error();
  next_ += chunk;
  return Ok{};
}

}  // namespace jar
