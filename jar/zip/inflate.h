#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>

#include "zip/byte_buffer.h"
#include "zip/decompress.h"

struct libdeflate_decompressor;

namespace jar {

// Raw Deflate (method 8) through zlib's streaming inflate. Bad data fails with
// "corrupt deflate stream"; a stream cut short just ends.
Result<std::unique_ptr<Decoder>> make_inflater();

// Raw Deflate data held whole in memory, decoded in one call by libdeflate,
// which is several times faster than the streaming inflater. Setting up a
// decompressor clears its tables, which costs more than decoding a small
// entry: each reader keeps one of its own for its entries.
class WholeInflater {
 public:
  // A decompressor that cannot be had throws std::bad_alloc, as memory does.
  WholeInflater();
  ~WholeInflater();
  WholeInflater(const WholeInflater&) = delete;
  WholeInflater& operator=(const WholeInflater&) = delete;

  // Decodes `data` into `out`. False when it does not decode to exactly
  // `size` bytes: the streaming inflater then finds out what is wrong and
  // says so in its own words.
  bool inflate(std::span<const std::uint8_t> data, std::size_t size, ByteBuffer& out);

 private:
  libdeflate_decompressor* decompressor_;
};

}  // namespace jar
