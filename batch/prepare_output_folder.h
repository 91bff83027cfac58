#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/folder.h"
#include "platform/result.h"
#include "zip/error.h"

namespace batch {

// Why a batch cannot have its output folder.
struct FolderError {
  enum class Kind {
    Folder,  // no usable folder, another batch works in it, or a copy's name
             // cannot be had in it: shown as texts::folder_failed
    Source,  // the folder is fine, but the source JAR is in the copies' way:
             // shown as texts::failed
  };
  Kind kind;
  jar::Error error;
};

// Makes the output folder ready for `count` copies of the source and holds it
// for the batch, which writes every copy through the returned open folder,
// whatever becomes of its path, and keeps it locked until its last copy is
// written. In order:
// 1. creates the folder with every missing parent (an empty text is the
//    working folder), opens it and locks it, so that a second batch into it
//    ends here;
// 2. refuses, before anything is deleted, what would end the batch later: a
//    name that a copy takes (or its JAD, with `jads`) that is the source file
//    itself, a folder or any other entry that is no regular file or link; a
//    copy name past the file system's limit, for the largest k;
// 3. deletes this source's earlier output directly inside it (none when the
//    text is empty): its copies "<stem>-<k>.jar" of any k that carry our
//    writer's layout, with `jads` the JAD that an earlier batch wrote beside
//    each of them (earlier_jad_of), and whole copies that a killed batch left
//    under a hidden temporary name (is_leftover_temporary). Before each
//    deletion it asks `stop_requested`: a stop ends the step with nothing.
// The first failure stops the step; files deleted before it stay deleted.
Result<std::optional<platform::Folder>, FolderError> prepare_output_folder(
    const std::string& output_folder, const std::string& source_path, std::uint64_t count,
    bool jads = false, const std::function<bool()>& stop_requested = {});

}  // namespace batch
