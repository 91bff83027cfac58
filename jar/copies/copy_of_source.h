#pragma once

#include <vector>

#include "copies/source_jar.h"
#include "platform/file.h"
#include "zip/error.h"
#include "zip/zip_reader.h"

namespace jar {

// What every copy of one source holds, as far as central directories tell:
// the source's entries in order, under their names as decoded, without the
// signature files a copy leaves out, each with the source's CRC-32 and
// decoded size, except the entries named like a manifest, whose contents
// every copy rewrites. Two sources that agree on all of it hold the same
// bytes in every entry but their manifests: one game, whatever its manifest
// says. An older or newer version of a game differs in some entry, and so
// counts as another source.
class SourceContents {
 public:
  // The source's central directory, read once; no entry is decoded.
  static Result<SourceContents> read(const SourceJar& source);

  // Whether the archive in the file holds exactly what a copy of this source
  // holds. Only its central directory is read; a file that is no archive is
  // no copy.
  bool is_copied_in(platform::File file) const;

 private:
  SourceContents(ZipReader source, std::vector<bool> left_out)
      : source_(std::move(source)), left_out_(std::move(left_out)) {}
  ZipReader source_;
  std::vector<bool> left_out_;  // by the source's entries: a signature file
};

}  // namespace jar
