#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "zip/archive_file.h"
#include "zip/byte_buffer.h"
#include "zip/error.h"
#include "zip/zip_format.h"

namespace jar {

class WholeInflater;

// A streaming decoder of one compression method.
class Decoder {
 public:
  virtual ~Decoder() = default;
  // Decodes from the front of `in` into the front of `out` and drops from both
  // spans what it used. True once the compressed stream has ended.
  virtual Result<bool> step(std::span<const std::uint8_t>& in, std::span<std::uint8_t>& out) = 0;
  // The compressed bytes are used up and the decoder gives nothing more
  // although its stream has not ended: either the contents end here, or the
  // method's error for a stream cut short.
  virtual Result<Ok> input_ended() = 0;
};

// bzip2 (method 12) through libbz2, one stream. A missing stream header fails
// with "bzip2: bz2 header missing", corrupt data with "bzip2: invalid data",
// a stream cut short with "decompression not finished but EOF reached".
Result<std::unique_ptr<Decoder>> make_bunzip2();

// Zstandard (method 93) through libzstd's streaming decompression; one frame
// after the other until the data ends. The library's rejections carry its own
// error names; data that ends inside a frame fails with "incomplete frame".
Result<std::unique_ptr<Decoder>> make_unzstd();

// Decodes into `out` (replacing what it held) the contents of an entry whose
// compressed bytes are the `length` bytes at `offset` in `file`.
//
// Never produces more than `expected_size` bytes: a stream that holds more
// fails with "Invalid checksum". Memory is reserved from `expected_size`, but
// first only as much as the compressed bytes can plausibly expand to; the
// buffer grows when the stream really is that large. A size that no buffer
// can have fails with "out of memory"; memory that cannot be had throws
// std::bad_alloc.
// Deflate data of a plausible size is read whole and decoded in one call by
// `whole`; only data that does not decode that way goes through the streaming
// decoder.
Result<Ok> decompress(Method method, const ArchiveFile& file, std::uint64_t offset,
                      std::uint64_t length, std::uint64_t expected_size, WholeInflater& whole,
                      ByteBuffer& out);

}  // namespace jar
