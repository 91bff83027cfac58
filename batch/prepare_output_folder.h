#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "batch/earlier_output.h"
#include "copies/source_jar.h"
#include "platform/folder.h"
#include "result/result.h"
#include "zip/error.h"

namespace batch {

// Why a batch cannot have its output folder.
struct FolderError {
  enum class Kind {
    Folder,  // no usable folder, another batch works in it, a copy's name
             // cannot be had in it, or it holds another source's copies or
             // files no batch of this source wrote there: shown as
             // texts::folder_failed
    Source,  // the folder is fine, but the source (its JAR or its JAD) is in
             // the copies' way, or cannot be read to tell its copies: shown
             // as texts::failed
  };
  Kind kind;
  jar::Error error;
};

// The output folder, open and locked for the batch, and what clearing will
// delete from it.
struct PreparedFolder {
  platform::Folder folder;
  std::vector<EarlierFile> earlier;
};

// Makes the output folder ready for `count` copies of the source and holds it
// for the batch, which writes every copy through the returned open folder,
// whatever becomes of its path, and keeps it locked until its last copy is
// written. It touches nothing in the folder. In order:
// 1. creates the folder with every missing parent (an empty text is the
//    working folder), opens it and locks it, so that a second batch into it
//    ends here;
// 2. refuses what would end the batch later: a name that a copy takes (or
//    its JAD, with `jads`) that is the source's JAR or JAD itself, a folder
//    or any other entry that is no regular file or link; a copy name past the
//    file system's limit, for the largest k;
// 3. finds this source's earlier output (find_earlier_output; none when the
//    text is empty) and, unless `force`, refuses a folder where one of our
//    copies of another source would be deleted or replaced, then one where a
//    copy (or its JAD, with `jads`) would replace a regular file that is
//    none of this source's copies nor the JAD beside one. With `force` those
//    files are replaced and nothing else is deleted.
// A copy's name is looked up through the folder, as its file system finds
// it: where the file system ignores letter case, "snake-1.jar" stands under
// the name of "Snake.jar"'s copy 1.
Result<PreparedFolder, FolderError> prepare_output_folder(const std::string& output_folder,
                                                          const jar::SourceJar& source, std::uint64_t count,
                                                          bool jads = false, bool force = false);

// How clearing ended when nothing failed.
enum class Cleared { All, Stopped };

// Deletes the earlier output that prepare_output_folder found, in its order,
// asking `stop_requested` before each deletion: a stop ends the step. A file
// that is no longer the one checked is kept. The first failure stops the
// step; files deleted before it stay deleted.
Result<Cleared, FolderError> clear_earlier_output(const PreparedFolder& prepared,
                                                  const std::function<bool()>& stop_requested = {});

}  // namespace batch
