#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "jar/error.h"

namespace jar {

// Writes the bytes as the whole content of the file at path. They go into a
// temporary file beside it ("<path>.partial-<random>"), which is flushed to
// the device and then renamed over path, so path holds either its old content
// or all of the new bytes, never a part. On failure the temporary file is
// removed and path is left as it was.
Result<Ok> write_output_file(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace jar
