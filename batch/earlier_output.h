#pragma once

#include <optional>
#include <string>

#include "platform/fs.h"

namespace batch {

// Whether a file in an existing output folder is a copy that this tool wrote
// there before, and may be deleted to make room for the new batch: a regular
// file whose name ends in ".jar", that is not the source JAR (by identity, not
// by name), and whose archive has the exact layout of our writer; or a
// temporary file of a copy that a killed process left half-written
// ("<name>.jar.partial-" and eight hex digits), also never the source.
bool is_earlier_output(const std::string& path, const std::optional<platform::FileId>& source);

}  // namespace batch
