#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "jar/error.h"

namespace jar {

// Writes the bytes as the whole content of the file at path. They go into a
// temporary file beside it ("<path>.partial-<random>"), which is flushed to
// the device and then renamed over path, so path holds either its old content
// or all of the new bytes, never a part. On failure the temporary file is
// removed and path is left as it was.
Result<Ok> write_output_file(const std::string& path, std::span<const std::uint8_t> bytes);

// Whether a file name is that of such a temporary file for a JAR
// ("<name>.jar.partial-" and eight lower-case hex digits): one that a process
// killed mid-write left behind.
bool is_partial_jar_name(std::string_view file_name);

}  // namespace jar
