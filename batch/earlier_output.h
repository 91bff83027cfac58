#pragma once

#include <optional>
#include <string>

#include "platform/folder.h"
#include "platform/fs.h"

namespace batch {

// Whether an entry of the output folder is a file this tool wrote: itself a
// regular file (not a link to one), not the source JAR (by identity, not by
// name), holding an archive with the exact layout of our writer.
bool is_our_file(const platform::Folder& folder, const std::string& name,
                 const std::optional<platform::FileId>& source);

// Whether an entry is a copy that a batch of this same source wrote there
// before, and may be deleted to make room for the new batch: named
// "<stem>-<k>.jar" for some k, as copy_name writes it, and one of our files.
// A copy of another source is never this source's output, under any name.
bool is_earlier_output(const platform::Folder& folder, const std::string& name, const std::string& stem,
                       const std::optional<platform::FileId>& source);

// Whether an entry is a whole copy that a killed batch left under its hidden
// temporary name: "." and 8 lower-case hex digits, as the writer names them,
// and one of our files.
bool is_leftover_temporary(const platform::Folder& folder, const std::string& name,
                           const std::optional<platform::FileId>& source);

}  // namespace batch
