#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "jar/decompress.h"

namespace jar {

// Raw Deflate (method 8) through zlib's streaming inflate. Bad data fails with
// "corrupt deflate stream"; a stream cut short just ends.
Result<std::unique_ptr<Decoder>> make_inflater();

// Raw Deflate data held whole in memory, decoded in one call by libdeflate,
// which is several times faster than the streaming inflater. Nothing when the
// data does not decode to exactly `size` bytes: the streaming inflater then
// finds out what is wrong and says so in its own words.
std::optional<std::vector<std::uint8_t>> inflate_whole(std::span<const std::uint8_t> data,
                                                       std::size_t size);

}  // namespace jar
