#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/copy_entries.h"
#include "copies/source_jar.h"
#include "platform/folder.h"
#include "platform/fs.h"
#include "result/result.h"
#include "zip/error.h"

namespace batch {

// The source's own files, which are never deleted nor written, whatever
// names or links lead to them.
struct SourceFiles {
  std::optional<platform::FileId> jar;
  std::optional<platform::FileId> jad;  // when it has one

  bool holds(const platform::FileId& id) const { return id == jar || id == jad; }
};

// Whether a name is the writer's temporary name: "." and 8 lower-case hex
// digits.
bool is_temporary_name(const std::string& name);

// Whether an entry of the output folder is a file this tool wrote: itself a
// regular file (not a link to one), not one of the source's files (by
// identity, not by name), holding an archive with the exact layout of our
// writer. Its identity when it is.
std::optional<platform::FileId> our_file(const platform::Folder& folder, const std::string& name,
                                         const SourceFiles& source);

// One file that clearing deletes, as it was when it was checked: a file that
// has changed hands by then is kept.
struct EarlierFile {
  std::string name;
  platform::FileId id;
  // The file after it goes with it: a copy's JAR followed by its JAD.
  bool with_next = false;
};

// What the output folder holds of earlier batches, found before anything is
// touched.
struct EarlierOutput {
  // This source's earlier output, in the order it is deleted: each copy
  // "<stem>-<k>.jar" of ours, any k, followed by the JAD an earlier batch
  // wrote beside it (earlier_jad_of); whole copies of this source that a
  // killed batch left under a temporary name; and a JAD left under a
  // temporary name that describes one of those copies.
  std::vector<EarlierFile> files;
  // The lowest-numbered copy name that holds one of our copies of another
  // source, as the folder lists it: a copy that this batch would delete or
  // replace.
  std::optional<std::string> foreign;
  // The lowest name that copies 1..count take (with their JADs, `jads`)
  // where a regular file stands that is none of this source's copies nor the
  // JAD an earlier batch wrote beside one: a file that writing the copies
  // would replace. Our copies of another source are among them.
  std::optional<CopyEntry> not_ours;
};

// What a batch does to the folder's copy names.
struct BatchScope {
  std::uint64_t count;  // copies 1..count are written
  bool jads;            // each with its JAD
  bool clearing;        // earlier output is deleted; off in the working folder
};

// Looks at the folder for the source's earlier output: at the copy names it
// finds entries under (`entries`, copy_entries of the listing) and at the
// listing's temporary names (`names`). With clearing off (the working
// folder, which is never cleared) only the names copies 1..count take are
// looked at, for what they would replace, and nothing is listed to delete.
// A copy is this source's when jar::SourceContents says so; the source's
// directory is read at the first copy to check, and a source that cannot be
// read fails with its error. Every file is read at most twice, whatever the
// folder holds.
jar::Result<EarlierOutput> find_earlier_output(const platform::Folder& folder, const std::vector<std::string>& names,
                                               const std::vector<CopyEntry>& entries, const jar::SourceJar& source,
                                               const SourceFiles& source_files, const BatchScope& scope);

}  // namespace batch
