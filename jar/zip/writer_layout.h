#pragma once

#include <memory>

#include "zip/byte_source.h"

namespace jar {

// Whether the bytes hold an archive laid out exactly as our writer lays one
// out: every central header and the end records (the ZIP64 end record and
// locator included, when the archive needs them) byte for byte as our writer
// puts them for the values they hold, ZIP64 extra fields included; local
// header offsets that put the entries back to back from the first
// byte, with the directory right after the last one's data; and the end
// record, without comment, as the last bytes. The local headers and
// data themselves are not read. False for bytes that cannot be read.
bool has_writer_layout(std::unique_ptr<const ByteSource> source);

}  // namespace jar
