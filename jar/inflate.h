#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "jar/byte_buffer.h"
#include "jar/decompress.h"

namespace jar {

// Raw Deflate (method 8) through zlib's streaming inflate. Bad data fails with
// "corrupt deflate stream"; a stream cut short just ends.
Result<std::unique_ptr<Decoder>> make_inflater();

// Raw Deflate data held whole in memory, decoded into `out` in one call by
// libdeflate, which is several times faster than the streaming inflater. False
// when the data does not decode to exactly `size` bytes: the streaming
// inflater then finds out what is wrong and says so in its own words.
bool inflate_whole(std::span<const std::uint8_t> data, std::size_t size, ByteBuffer& out);

}  // namespace jar
