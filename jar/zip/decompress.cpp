#include "zip/decompress.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "zip/byte_buffer.h"
#include "zip/inflate.h"

namespace jar {

namespace {

// Compressed bytes are read in pieces of at most this size; a typical entry
// comes in one read.
constexpr std::size_t kInputChunk = std::size_t{4} << 20;
// Deflate expands at most about 1032 times; the other methods can expand far
// more, but for them this is only where the buffer starts before it grows.
constexpr std::uint64_t kExpansion = 1032;
constexpr std::uint64_t kSlack = 64 << 10;
// The smallest step by which the output buffer grows.
constexpr std::size_t kMinGrowth = 64 << 10;

// More data than the entry records: the checksum test cannot pass.
Error invalid_checksum() { return Error(CorruptSource{"Invalid checksum"}); }

// The entry's compressed bytes, read from the file one chunk at a time.
class CompressedInput {
 public:
  CompressedInput(const ArchiveFile& file, std::uint64_t offset, std::uint64_t length)
      : file_(file), offset_(offset), remaining_(length) {}

  // The next chunk; empty once the data is used up.
  Result<std::span<const std::uint8_t>> next() {
    if (remaining_ == 0) return std::span<const std::uint8_t>{};
    if (buffer_.empty())
      buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, kInputChunk)));
    std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, buffer_.size()));
    auto got = file_.read_at(offset_, {buffer_.data(), want});
    if (!got) return got.error();
    offset_ += *got;
    // A file that became shorter since it was opened ends the data early.
    remaining_ = *got < want ? 0 : remaining_ - *got;
    return std::span<const std::uint8_t>(buffer_.data(), *got);
  }

 private:
  const ArchiveFile& file_;
  std::uint64_t offset_;
  std::uint64_t remaining_;
  std::vector<std::uint8_t> buffer_;
};

std::uint64_t saturating_bound(std::uint64_t length) {
  std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
  if (length > (limit - kSlack) / kExpansion) return limit;
  return length * kExpansion + kSlack;
}

// The longest Deflate data that a sane encoder makes of `size` bytes: stored
// blocks add a few bytes per 64 KiB.
std::uint64_t longest_deflate(std::uint64_t size) {
  std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
  if (size > (limit - kSlack) / 9 * 8) return limit;
  return size + size / 8 + kSlack;
}

// Grows a full buffer towards `limit`: doubling, so that a stream larger than
// its first guess costs few copies.
void grow(ByteBuffer& out, std::size_t limit) {
  std::size_t size = out.size();
  std::size_t step = std::max(size, kMinGrowth);
  out.resize(limit - size < step ? limit : size + step);
}

// Runs the decoder over the whole input into a buffer of at most `limit`
// bytes, starting at `initial` bytes.
Result<Ok> run(Decoder& decoder, CompressedInput& input, std::size_t limit, std::size_t initial,
               ByteBuffer& out) {
  out.resize(initial);
  std::size_t produced = 0;
  std::span<const std::uint8_t> in;
  for (;;) {
    if (in.empty()) {
      auto chunk = input.next();
      if (!chunk) return chunk.error();
      in = *chunk;
    }
    if (produced == out.size() && out.size() < limit) grow(out, limit);
    // At the limit the decoder may only show that its stream has ended; any
    // byte it still gives makes the contents longer than recorded.
    std::uint8_t probe[1];
    bool at_limit = produced == out.size();
    std::span<std::uint8_t> space =
        at_limit ? std::span<std::uint8_t>(probe) : std::span<std::uint8_t>(out).subspan(produced);
    std::size_t in_before = in.size();
    std::size_t space_before = space.size();
    auto ended = decoder.step(in, space);
    if (!ended) return ended.error();
    std::size_t wrote = space_before - space.size();
    if (at_limit && wrote != 0) return invalid_checksum();
    produced += wrote;
    if (*ended) break;
    // Input is only empty here once it is used up, so no progress means the
    // stream stops short of its end.
    if (wrote == 0 && in.size() == in_before) {
      auto cut = decoder.input_ended();
      if (!cut) return cut.error();
      break;
    }
  }
  out.resize(produced);
  return Ok{};
}

// Stored data is its own contents: read straight into the result.
Result<Ok> read_stored(const ArchiveFile& file, std::uint64_t offset, std::uint64_t length,
                       std::size_t limit, ByteBuffer& out) {
  if (length > limit) return invalid_checksum();
  out.resize(static_cast<std::size_t>(length));
  auto got = file.read_at(offset, out);
  if (!got) return got.error();
  out.resize(*got);
  return Ok{};
}

// Deflate data is read whole and decoded in one call. False when it does not
// decode to exactly `size` bytes.
Result<bool> inflate_at_once(const ArchiveFile& file, std::uint64_t offset, std::uint64_t length,
                             std::size_t size, WholeInflater& whole, ByteBuffer& out) {
  ByteBuffer data(static_cast<std::size_t>(length));
  auto got = file.read_at(offset, data);
  if (!got) return got.error();
  return whole.inflate(std::span(data).first(*got), size, out);
}

// Data that must go through a streaming decoder: read in pieces into a
// buffer that starts at what the compressed bytes can plausibly expand to.
Result<Ok> decode(Result<std::unique_ptr<Decoder>> decoder, const ArchiveFile& file,
                  std::uint64_t offset, std::uint64_t length, std::size_t limit, ByteBuffer& out) {
  if (!decoder) return decoder.error();
  CompressedInput input(file, offset, length);
  std::size_t initial =
      static_cast<std::size_t>(std::min<std::uint64_t>(limit, saturating_bound(length)));
  return run(**decoder, input, limit, initial, out);
}

// Deflate data is held whole only when it is as long as Deflate data of that
// size can be and expands no further than it can: anything else is streamed.
Result<Ok> inflate_entry(const ArchiveFile& file, std::uint64_t offset, std::uint64_t length,
                         std::size_t limit, WholeInflater& whole, ByteBuffer& out) {
  if (limit <= saturating_bound(length) && length <= longest_deflate(limit)) {
    auto at_once = inflate_at_once(file, offset, length, limit, whole, out);
    if (!at_once) return at_once.error();
    if (*at_once) return Ok{};
  }
  return decode(make_inflater(), file, offset, length, limit, out);
}

}  // namespace

Result<Ok> decompress(Method method, const ArchiveFile& file, std::uint64_t offset,
                      std::uint64_t length, std::uint64_t expected_size, WholeInflater& whole,
                      ByteBuffer& out) {
  if (expected_size > out.max_size()) return Error(OutOfMemory{});
  const std::size_t limit = static_cast<std::size_t>(expected_size);
  switch (method) {
    case Method::Stored:
      return read_stored(file, offset, length, limit, out);
    case Method::Deflate:
      return inflate_entry(file, offset, length, limit, whole, out);
    case Method::Bzip2:
      return decode(make_bunzip2(), file, offset, length, limit, out);
    case Method::Zstandard:
      return decode(make_unzstd(), file, offset, length, limit, out);
  }
  // Every Method has its case above, and method_of() makes no other.
  __builtin_unreachable();
}

}  // namespace jar
