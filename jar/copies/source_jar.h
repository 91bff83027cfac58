#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "zip/error.h"
#include "zip/zip_reader.h"

namespace jar {

// The source of a batch as it was found: its path and the identity and
// change stamp of the file there then. A batch copies this file and no
// other: a copy is named only while the path still leads to it, unchanged.
struct SourceJar {
  std::string path;
  platform::FileStamp stamp;

  // Notes the file at the path as it is now.
  static Result<SourceJar> note(const std::string& path);
  // Ok while the path still leads to the noted file, unchanged; else the
  // refusal that ends the batch.
  Result<Ok> unchanged() const;
  // The same check for the source as opened.
  Result<Ok> is(const platform::FileStamp& opened) const;
  // The noted file opened afresh as an archive; a path that leads elsewhere
  // by now is refused. The file closes with the reader.
  Result<ZipReader> open() const;
  // The decoded manifest that decides the copies' names, labels and notes:
  // META-INF/MANIFEST.MF as Java finds it (is_jar_manifest, the exact spelling
  // first); nothing when the archive has none.
  Result<std::optional<std::vector<std::uint8_t>>> manifest() const;
  // The refusal of a path that no longer leads to a regular file.
  static Error not_regular();

 private:
  Result<std::optional<std::vector<std::uint8_t>>> read_manifest() const;
};

}  // namespace jar
