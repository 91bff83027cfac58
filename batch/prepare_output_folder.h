#pragma once

#include <cstdint>
#include <string>

#include "jar/error.h"
#include "platform/fs.h"
#include "platform/result.h"

namespace batch {

// Why a batch cannot have its output folder.
struct FolderError {
  enum class Kind {
    Folder,  // no usable folder, or another batch works in it: "Lỗi thư mục: "
    Source,  // the folder is fine, but the source JAR is in the copies' way: "Lỗi: "
  };
  Kind kind;
  jar::Error error;
};

// Makes the output folder ready for `count` copies of the source and holds it
// for the batch, which keeps the returned lock until its last copy is
// written. In order: creates the folder with every missing parent (an empty
// text is the working folder); locks it, so that a second batch into it ends
// here; refuses, before anything is deleted, when a name that a copy takes
// is the source file itself; deletes the earlier output directly inside it
// (none when the text is empty) and, with `jads`, the JAD that an earlier
// batch wrote beside each deleted copy (earlier_jad_of). The first failure
// stops the step; files deleted before it stay deleted.
Result<platform::FolderLock, FolderError> prepare_output_folder(const std::string& output_folder,
                                                                const std::string& source_path,
                                                                std::uint64_t count, bool jads = false);

}  // namespace batch
