#include "copies/source_jar.h"

#include "copies/build_copy.h"
#include "copies/caught_error.h"
#include "copies/file_source.h"
#include "copies/os_failure.h"
#include "platform/file.h"

namespace jar {
namespace {

Error changed() { return Error(Refusal{"the source JAR changed during the batch"}); }

}  // namespace

Result<SourceJar> SourceJar::note(const std::string& path) {
  auto stamp = platform::file_stamp(path);
  if (!stamp) return os_failure(stamp.error());
  return SourceJar{path, *stamp};
}

Result<Ok> SourceJar::unchanged() const {
  auto now = platform::file_stamp(path);
  if (!now) return os_failure(now.error());
  if (*now == stamp) return Ok{};
  // A folder or a device put in the source's place is told as such, as when
  // it is opened to be read.
  return platform::is_regular_file(path) ? changed() : not_regular();
}

Error SourceJar::not_regular() { return Error(Refusal{"the source is not a regular file"}); }

Result<ZipReader> SourceJar::open() const {
  auto file = platform::File::open_read(path);
  if (!file) return os_failure(file.error());
  // The name may stand for something else by now; only a regular file is read.
  auto regular = file->is_regular();
  if (!regular) return os_failure(regular.error());
  if (!*regular) return not_regular();
  auto opened = file->stamp();
  if (!opened) return os_failure(opened.error());
  Result<Ok> same = is(*opened);
  if (!same) return same.error();
  return ZipReader::open(file_source(std::move(file).value()));
}

Result<std::optional<std::vector<std::uint8_t>>> SourceJar::manifest() const {
  // Read before the folder is touched: a manifest too large for the memory
  // ends the batch with that error, as a copy would.
  try {
    return read_manifest();
  } catch (...) {
    return caught_error();
  }
}

Result<std::optional<std::vector<std::uint8_t>>> SourceJar::read_manifest() const {
  Result<ZipReader> reader = open();
  if (!reader) return reader.error();
  return manifest_of(*reader);
}

Result<Ok> SourceJar::is(const platform::FileStamp& opened) const {
  if (opened != stamp) return changed();
  return Ok{};
}

}  // namespace jar
