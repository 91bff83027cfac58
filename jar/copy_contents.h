#pragma once

#include <cstddef>
#include <string>

#include "jar/byte_buffer.h"
#include "jar/error.h"
#include "jar/zip_reader.h"

namespace jar {

// An entry's contents as a copy holds them, into `contents`: decoded, and
// rewritten when it is the manifest.
Result<Ok> copy_contents(const ZipReader& reader, std::size_t index, const std::string& copy_name,
                         ByteBuffer& contents);

}  // namespace jar
