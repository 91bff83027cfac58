#pragma once

#include <optional>
#include <string>

namespace batch {

// The JAD that an earlier batch with --jad wrote beside the earlier copy at
// `jar_path`, which is about to be deleted: the regular file of the same name
// with ".jad" (jad_path_of), not the source's own JAD, of at most 1 MiB, with
// at least one MIDlet-Jar-Size line and every such line giving the copy's
// exact size in bytes, as this tool writes it. Nothing for any other file.
std::optional<std::string> earlier_jad_of(const std::string& jar_path,
                                          const std::string& source_path);

}  // namespace batch
