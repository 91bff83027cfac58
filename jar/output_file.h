#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "jar/error.h"

namespace jar {

// Writes the bytes as the whole content of the file at path. They go into a
// new file in path's folder that has no name while it is written; flushed to
// the device, it is linked to a short hidden temporary name (".<8 hex
// digits>") and renamed over path. So path holds either its old content or
// all of the new bytes, never a part, and any name that fits the folder's
// file system can be written. Where the file system cannot make a file
// without a name, the file is written under the temporary name instead. On
// failure the temporary name is removed and path is left as it was.
Result<Ok> write_output_file(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace jar
