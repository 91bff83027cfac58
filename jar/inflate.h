#pragma once

#include <memory>

#include "jar/decompress.h"

namespace jar {

// Raw Deflate (method 8) through zlib's streaming inflate. Bad data fails with
// "corrupt deflate stream"; a stream cut short just ends.
Result<std::unique_ptr<Decoder>> make_inflater();

}  // namespace jar
