#pragma once

#include <memory>

#include "jar/decompress.h"

namespace jar {

// Zstandard (method 93) through libzstd's streaming decompression; one frame
// after the other until the data ends. The library's rejections carry its own
// error names; data that ends inside a frame fails with "incomplete frame".
Result<std::unique_ptr<Decoder>> make_unzstd();

}  // namespace jar
