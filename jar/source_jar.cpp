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
  return is(*now);
}

Result<Ok> SourceJar::is(const platform::FileStamp& opened) const {
  if (opened != stamp) return changed();
  return Ok{};
}

}  // namespace jar
