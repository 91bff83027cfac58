#pragma once

#include <optional>
#include <string>

#include "platform/folder.h"
#include "platform/fs.h"

namespace batch {

// The JAD that an earlier batch with --jad wrote beside the earlier copy
// `jar_name` in the folder, which is about to be deleted: the regular file of
// the same name with ".jad" (jad_path_of), not the source's own JAD
// (`source_jad`), of at most jar::kLargestJad bytes, with at least one
// MIDlet-Jar-Size line and every such line giving the copy's exact size in
// bytes, as this tool writes it. Nothing for any other file.
std::optional<std::string> earlier_jad_of(const platform::Folder& folder, const std::string& jar_name,
                                          const std::optional<platform::FileId>& source_jad);

}  // namespace batch
