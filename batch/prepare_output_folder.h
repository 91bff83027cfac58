#pragma once

#include <string>

#include "jar/error.h"
#include "platform/result.h"

namespace batch {

// Makes the output folder ready for a batch: creates it with every missing
// parent when nothing exists there (an empty text is the working folder and
// needs nothing), or deletes the earlier output directly inside it; with
// `jads`, also the JAD that an earlier batch wrote beside each deleted copy
// (earlier_jad_of). The first failure stops the step; files deleted before it
// stay deleted.
Result<Ok, jar::IoError> prepare_output_folder(const std::string& output_folder,
                                               const std::string& source_path, bool jads = false);

}  // namespace batch
