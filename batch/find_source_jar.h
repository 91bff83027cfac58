#pragma once

#include <optional>
#include <string>

namespace batch {

// The full path of the source JAR named by `file_name` in the current working
// folder: the name as typed; else, when it does not end in ".jar" (a
// case-sensitive test), the name plus ".jar"; else the name without every
// trailing ".jar". The first candidate that is a regular file wins.
std::optional<std::string> find_source_jar(const std::string& file_name);

}  // namespace batch
