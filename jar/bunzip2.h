#pragma once

#include <memory>

#include "jar/decompress.h"

namespace jar {

// bzip2 (method 12) through libbz2, one stream. A missing stream header fails
// with "bzip2: bz2 header missing", corrupt data with "bzip2: invalid data",
// a stream cut short with "decompression not finished but EOF reached".
Result<std::unique_ptr<Decoder>> make_bunzip2();

}  // namespace jar
