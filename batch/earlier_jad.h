#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/folder.h"
#include "platform/fs.h"

namespace batch {

// Whether the entry `jad` of the folder is a JAD this tool wrote for a JAR
// of `jar_size` bytes: a regular file (not a link), not the source's own JAD
// (`source_jad`), of at most jar::kLargestJad bytes, with at least one
// MIDlet-Jar-Size line and every such line giving exactly that size. Its
// identity when it is.
std::optional<platform::FileId> jad_for_size(const platform::Folder& folder, const std::string& jad,
                                             std::uint64_t jar_size,
                                             const std::optional<platform::FileId>& source_jad);

// The JAD that an earlier batch wrote beside the earlier copy `jar_name`
// (of `jar_size` bytes, one of this source's copies) in the folder: the file
// of the same name with ".jad" (jad_path_of), read as jad_for_size reads it.
// A JAD with MIDlet-Jar-Size lines is the copy's when jad_for_size takes it.
// One without (a copy's JAD has one only when the source's JAD had one) is
// the copy's only when it holds what a copy's JAD always holds of the copy
// beside it, so that a JAD of the user's own is never taken: MIDlet-Jar-URL
// lines, each naming `jar_name` as its last path segment, and MIDlet-Name
// lines, each giving the MIDlet-Name of that copy's manifest. Any other JAD
// is left alone.
std::optional<platform::FileId> earlier_jad_of(const platform::Folder& folder, const std::string& jar_name,
                                               std::uint64_t jar_size,
                                               const std::optional<platform::FileId>& source_jad);

}  // namespace batch
