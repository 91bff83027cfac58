#pragma once

#include <optional>
#include <string>

#include "platform/fs.h"

namespace batch {

// Whether a file in an existing output folder is a copy that this tool wrote
// there before, and may be deleted to make room for the new batch: a regular
// file whose name ends in ".jar", that is not the source JAR (by identity, not
// by name), and whose archive has the layout of our writer: every central
// header made by UNIX/4.6 (0x032E), external attributes 0x81A40000, Deflate,
// no extra field, no comment, and an end record without comment.
bool is_earlier_output(const std::string& path, const std::optional<platform::FileId>& source);

}  // namespace batch
