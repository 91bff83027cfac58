#include "batch/prepare_output_folder.h"

#include <optional>

#include "batch/earlier_jad.h"
#include "batch/earlier_output.h"
#include "platform/fs.h"

namespace batch {

Result<Ok, jar::IoError> prepare_output_folder(const std::string& output_folder,
                                               const std::string& source_path, bool jads) {
  if (output_folder.empty() || !platform::exists(output_folder)) {
    auto created = platform::create_dirs(output_folder);
    if (!created) return jar::IoError::system(created.error().code);
    return Ok{};
  }
  auto names = platform::list_dir(output_folder);
  if (!names) return jar::IoError::system(names.error().code);
  auto source = platform::file_id(source_path);
  for (const std::string& name : *names) {
    std::string path = platform::join_path(output_folder, name);
    if (!is_earlier_output(path, source)) continue;
    // Known before the copy goes: the check compares against its size.
    std::optional<std::string> jad = jads ? earlier_jad_of(path, source_path) : std::nullopt;
    auto removed = platform::remove_file(path);
    if (removed && jad) removed = platform::remove_file(*jad);
    if (!removed) return jar::IoError::system(removed.error().code);
  }
  return Ok{};
}

}  // namespace batch
