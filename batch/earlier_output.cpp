#include "batch/earlier_output.h"

#include "jar/writer_layout.h"

namespace batch {

bool is_earlier_output(const std::string& path, const std::optional<platform::FileId>& source) {
  if (!platform::file_name_of(path).ends_with(".jar")) return false;
  // The name itself must be a regular file: a link is the user's, whatever
  // it points to.
  auto status = platform::entry_status(path);
  if (!status || status->kind != platform::EntryKind::RegularFile || status->id == source) return false;
  return jar::has_writer_layout(path);
}

}  // namespace batch
