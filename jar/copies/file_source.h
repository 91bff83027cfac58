#pragma once

#include <memory>

#include "platform/file.h"
#include "zip/byte_source.h"

namespace jar {

// An open file as the bytes the archive reader reads; it closes with them.
std::unique_ptr<const ByteSource> file_source(platform::File file);

}  // namespace jar
