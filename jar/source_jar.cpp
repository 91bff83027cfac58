#include "jar/source_jar.h"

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

Result<Ok> SourceJar::is(const platform::FileStamp& opened) const {
  if (opened != stamp) return changed();
  return Ok{};
}

}  // namespace jar
