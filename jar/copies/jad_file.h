#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zip/error.h"

namespace jar {

// The JAD file that goes with a JAR: the same folder and name, the name's last
// extension replaced by ".jad" ("game.jar" gives "game.jad", "game" gives
// "game.jad"; a name whose only "." leads keeps it: ".jar" gives ".jar.jad").
std::string jad_path_of(const std::string& jar_path);

// Far above any real JAD, which describes a suite in a few hundred bytes: a
// larger file is not read as one.
constexpr std::uint64_t kLargestJad = std::uint64_t{1} << 20;

// The whole JAD file at `path`, read before a batch touches anything. A path
// that names no regular file (its text says what is there instead: nothing,
// a link that leads nowhere, a folder, something else), a file that cannot be
// read, one above kLargestJad and a UTF-16 file (whose attributes this tool
// cannot rewrite) fail with a text that names the path.
Result<std::vector<std::uint8_t>> read_jad(const std::string& path);

}  // namespace jar
