/*
 * Reads that start inside the kept tail are served from it and all others go to the source;
 * read_tail fills that tail, and read_exact turns a short count into an error.
 */
#include "zip/archive_file.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace jar {

Result<Ok> ArchiveFile::read_exact(std::uint64_t offset, std::span<std::uint8_t> into) const {
  constexpr std::uint64_t kMaxFileOffset = std::numeric_limits<std::int64_t>::max();
  auto short_read = [] { return Error(CorruptSource{"failed to fill whole buffer"}); };
  // Taking the size from the limit avoids the wrap that offset + size could have.
  if (offset > kMaxFileOffset - into.size()) return short_read();
  auto got = read_at(offset, into);
  if (!got) return got.error();
  if (*got < into.size()) return short_read();
  return Ok{};
}

Result<std::size_t> ArchiveFile::read_at(std::uint64_t offset, std::span<std::uint8_t> into) const {
  // An offset exactly at the tail's end still passes and yields a count of 0, the end of the file.
  if (tail_.empty() || offset < tail_start_ || offset - tail_start_ > tail_.size()) {
    return source_->read_at(offset, into);
  }
  const std::size_t at = static_cast<std::size_t>(offset - tail_start_);
  // The kept bytes end where the file ended: a shorter count means the end.
  const std::size_t count = std::min(into.size(), tail_.size() - at);
  std::copy_n(tail_.begin() + static_cast<std::ptrdiff_t>(at), count, into.begin());
  return count;
}

Result<std::span<const std::uint8_t>> ArchiveFile::read_tail(std::uint64_t file_size, std::uint64_t bytes) {
  const std::uint64_t start = file_size > bytes ? file_size - bytes : 0;
  std::vector<std::uint8_t> tail(static_cast<std::size_t>(file_size - start));
  auto got = source_->read_at(start, tail);
  if (!got) return got.error();
  // Cut to what was read, so that read_at cannot serve the buffer's zero filling as file contents.
  tail.resize(*got);
  tail_start_ = start;
  tail_ = std::move(tail);
  return std::span<const std::uint8_t>(tail_);
}

}  // namespace jar
