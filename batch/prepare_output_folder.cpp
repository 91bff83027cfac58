#include "batch/prepare_output_folder.h"

#include <optional>
#include <utility>
#include <vector>

#include "batch/earlier_jad.h"
#include "batch/earlier_output.h"
#include "jar/copy_name.h"

namespace batch {
namespace {

FolderError folder_error(jar::Error error) { return FolderError{FolderError::Kind::Folder, std::move(error)}; }
FolderError source_error(jar::Error error) { return FolderError{FolderError::Kind::Source, std::move(error)}; }
jar::Error os_failure(const platform::OsError& error) { return jar::Error(jar::OsFailure{error.code}); }

// The name of a copy of this batch that is, in the folder, the source file
// itself: writing that copy would put it in the source's place. The writer
// replaces a name without following a link there, so a link that points at
// the source is no threat; only the entry itself counts. One listing serves
// for any count: only names that are copies' names are looked at.
std::optional<std::string> copy_over_source(const std::string& folder,
                                            const std::vector<std::string>& names,
                                            const std::string& stem, const platform::FileId& source,
                                            std::uint64_t count) {
  for (const std::string& name : names) {
    std::optional<std::uint64_t> k = jar::copy_number(stem, name);
    if (!k || *k > count) continue;
    auto status = platform::entry_status(platform::join_path(folder, name));
    if (status && status->id == source) return name;
  }
  return std::nullopt;
}

}  // namespace

Result<platform::FolderLock, FolderError> prepare_output_folder(const std::string& output_folder,
                                                                const std::string& source_path,
                                                                std::uint64_t count, bool jads) {
  auto created = platform::create_dirs(output_folder);
  if (!created) return folder_error(os_failure(created.error()));
  auto lock = platform::FolderLock::acquire(output_folder);
  if (!lock) {
    if (platform::is_in_use(lock.error())) {
      return folder_error(jar::Error(jar::Refusal{"output folder is in use by another batch"}));
    }
    return folder_error(os_failure(lock.error()));
  }
  auto source = platform::file_id(source_path);
  if (!source) return source_error(os_failure(source.error()));
  auto names = platform::list_dir(output_folder.empty() ? "." : output_folder);
  if (!names) return folder_error(os_failure(names.error()));

  const std::string stem = jar::source_stem(source_path);
  if (auto name = copy_over_source(output_folder, *names, stem, *source, count)) {
    return source_error(jar::Error(jar::Refusal{"copy " + *name + " would overwrite the source JAR"}));
  }
  // An empty text is the working folder, from which nothing is deleted.
  if (output_folder.empty()) return std::move(lock).value();
  for (const std::string& name : *names) {
    std::string path = platform::join_path(output_folder, name);
    if (!is_earlier_output(path, *source)) continue;
    // Known before the copy goes: the check compares against its size.
    std::optional<std::string> jad = jads ? earlier_jad_of(path, source_path) : std::nullopt;
    auto removed = platform::remove_file(path);
    if (removed && jad) removed = platform::remove_file(*jad);
    if (!removed) return folder_error(os_failure(removed.error()));
  }
  return std::move(lock).value();
}

}  // namespace batch
