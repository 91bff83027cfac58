#include "batch/prepare_output_folder.h"

#include <utility>
#include <vector>

#include "batch/batch_texts.h"
#include "batch/earlier_jad.h"
#include "batch/earlier_output.h"
#include "copies/jad_file.h"
#include "copies/os_failure.h"
#include "midlet/copy_name.h"

namespace batch {
namespace {

FolderError folder_error(jar::Error error) { return FolderError{FolderError::Kind::Folder, std::move(error)}; }
FolderError source_error(jar::Error error) { return FolderError{FolderError::Kind::Source, std::move(error)}; }
jar::Error refusal(std::string text) { return jar::Error(jar::Refusal{std::move(text)}); }

// Whether the name is one that copies 1..count take: "<stem>-<k>.jar", and
// with `jads` "<stem>-<k>.jad" too.
bool taken_by_a_copy(const std::string& name, const std::string& stem, std::uint64_t count, bool jads) {
  std::string jar_name = name;
  if (jads && name.ends_with(".jad")) jar_name.replace(jar_name.size() - 4, 4, ".jar");
  std::optional<std::uint64_t> k = jar::copy_number(stem, jar_name);
  return k && *k <= count;
}

// What stands where a copy goes and would end the batch after clearing and
// some copies: the source itself (writing that copy would put it in the
// source's place), or a folder or another entry that no file can replace. A
// link is replaced, never followed, so it is no threat, whatever it points
// to. One listing serves for any count: only names that are copies' names are
// looked at.
std::optional<FolderError> in_the_way(const platform::Folder& folder, const std::vector<std::string>& names,
                                      const std::string& stem, const platform::FileId& source,
                                      std::uint64_t count, bool jads) {
  for (const std::string& name : names) {
    if (!taken_by_a_copy(name, stem, count, jads)) continue;
    auto status = folder.entry_status(name);
    if (!status) continue;
    if (status->id == source) return source_error(refusal(texts::copy_over_source(name)));
    if (status->kind == platform::EntryKind::Folder) {
      return folder_error(refusal(texts::folder_in_the_way(name)));
    }
    if (status->kind == platform::EntryKind::Other) {
      return folder_error(refusal(texts::other_in_the_way(name)));
    }
  }
  return std::nullopt;
}

}  // namespace

Result<std::optional<platform::Folder>, FolderError> prepare_output_folder(
    const std::string& output_folder, const std::string& source_path, std::uint64_t count, bool jads,
    const std::function<bool()>& stop_requested) {
  auto created = platform::create_dirs(output_folder);
  if (!created) return folder_error(jar::os_failure(created.error()));
  auto folder = platform::Folder::open(output_folder);
  if (!folder) return folder_error(jar::os_failure(folder.error()));
  auto locked = folder->lock();
  if (!locked) {
    if (platform::is_in_use(locked.error())) {
      return folder_error(refusal(std::string(texts::kFolderInUse)));
    }
    return folder_error(jar::os_failure(locked.error()));
  }
  auto source = platform::file_id(source_path);
  if (!source) return source_error(jar::os_failure(source.error()));
  auto names = folder->list();
  if (!names) return folder_error(jar::os_failure(names.error()));

  const std::string stem = jar::source_stem(source_path);
  if (auto error = in_the_way(*folder, *names, stem, *source, count, jads)) return std::move(*error);
  // The largest k has the longest name; its JAD's is as long.
  const std::string longest = jar::copy_name(stem, count) + ".jar";
  auto fits = folder->name_fits(longest);
  if (!fits) return folder_error(jar::os_failure(fits.error()));
  if (!*fits) {
    return folder_error(refusal(texts::copy_name_too_long(longest)));
  }

  // An empty text is the working folder, from which nothing is deleted.
  if (output_folder.empty()) return std::optional<platform::Folder>(std::move(folder).value());
  auto source_jad = platform::file_id(jar::jad_path_of(source_path));
  const std::optional<platform::FileId> jad_id =
      source_jad ? std::optional<platform::FileId>(*source_jad) : std::nullopt;
  auto remove = [&folder](const std::string& name) -> Result<Ok, FolderError> {
    auto removed = folder->remove(name);
    if (!removed) return folder_error(jar::os_failure(removed.error()));
    return Ok{};
  };
  for (const std::string& name : *names) {
    const bool copy = is_earlier_output(*folder, name, stem, *source);
    if (!copy && !is_leftover_temporary(*folder, name, *source)) continue;
    // Between deletions: tens of thousands of them take seconds.
    if (stop_requested && stop_requested()) return std::optional<platform::Folder>();
    // Known before the copy goes: the check compares against its size.
    std::optional<std::string> jad = copy && jads ? earlier_jad_of(*folder, name, jad_id) : std::nullopt;
    auto removed = remove(name);
    if (removed && jad) removed = remove(*jad);
    if (!removed) return removed.error();
  }
  return std::optional<platform::Folder>(std::move(folder).value());
}

}  // namespace batch
