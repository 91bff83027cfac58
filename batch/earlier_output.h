#pragma once

#include <optional>
#include <string>

#include "platform/fs.h"

namespace batch {

// Whether a file in an existing output folder is a copy that this tool wrote
// there before, and may be deleted to make room for the new batch: a name
// ending in ".jar" that is itself a regular file (not a link to one), is not
// the source JAR (by identity, not by name), and holds an archive with the
// exact layout of our writer. No name alone makes a file ours.
bool is_earlier_output(const std::string& path, const std::optional<platform::FileId>& source);

}  // namespace batch
