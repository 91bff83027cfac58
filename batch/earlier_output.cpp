#include "batch/earlier_output.h"

#include <string_view>

#include "jar/writer_layout.h"

namespace batch {

bool is_earlier_output(const std::string& path, const std::optional<platform::FileId>& source) {
  if (!std::string_view(platform::file_name_of(path)).ends_with(".jar")) return false;
  if (!platform::is_regular_file(path)) return false;
  auto id = platform::file_id(path);
  if (!id || id == source) return false;
  return jar::has_writer_layout(path);
}

}  // namespace batch
