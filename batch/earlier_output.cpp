#include "batch/earlier_output.h"

#include <string>

#include "jar/output_file.h"
#include "jar/writer_layout.h"

namespace batch {

bool is_earlier_output(const std::string& path, const std::optional<platform::FileId>& source) {
  const std::string name = platform::file_name_of(path);
  const bool partial = jar::is_partial_jar_name(name);
  if (!partial && !name.ends_with(".jar")) return false;
  if (!platform::is_regular_file(path)) return false;
  auto id = platform::file_id(path);
  if (!id || id == source) return false;
  // A half-written copy has no layout to check; its name is one only we give.
  return partial || jar::has_writer_layout(path);
}

}  // namespace batch
