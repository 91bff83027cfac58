#include "batch/prepare_output_folder.h"

#include <optional>
#include <utility>
#include <vector>

#include "batch/batch_texts.h"
#include "batch/copy_entries.h"
#include "copies/jad_file.h"
#include "copies/os_failure.h"
#include "midlet/copy_name.h"
#include "platform/exit_guard.h"
#include "zip/utf8.h"

namespace batch {
namespace {

FolderError folder_error(jar::Error error) { return FolderError{FolderError::Kind::Folder, std::move(error)}; }
FolderError source_error(jar::Error error) { return FolderError{FolderError::Kind::Source, std::move(error)}; }
jar::Error refusal(std::string text) { return jar::Error(jar::Refusal{std::move(text)}); }

// What stands where a copy goes and would end the batch after clearing and
// some copies: the source's JAR or JAD (writing that copy would put it in
// their place), or a folder or another entry that no file can replace. A
// link is replaced, never followed, so it is no threat, whatever it points
// to. One listing serves for any count: only the entries that copy names
// reach are looked at.
std::optional<FolderError> in_the_way(const platform::Folder& folder, const std::vector<CopyEntry>& entries,
                                      const SourceFiles& source, std::uint64_t count, bool jads) {
  for (const CopyEntry& entry : entries) {
    if (entry.k > count || (entry.jad && !jads)) continue;
    auto status = folder.entry_status(entry.name);
    if (!status) continue;
    if (status->id == source.jar) return source_error(refusal(texts::copy_over_source(jar::to_valid_utf8(entry.listed))));
    if (status->id == source.jad) return source_error(refusal(texts::copy_over_source_jad(jar::to_valid_utf8(entry.listed))));
    if (status->kind == platform::EntryKind::Folder) {
      return folder_error(refusal(texts::folder_in_the_way(jar::to_valid_utf8(entry.listed))));
    }
    if (status->kind == platform::EntryKind::Other) {
      return folder_error(refusal(texts::other_in_the_way(jar::to_valid_utf8(entry.listed))));
    }
  }
  return std::nullopt;
}

std::optional<platform::FileId> id_of(const std::string& path) {
  auto id = platform::file_id(path);
  return id ? std::optional<platform::FileId>(*id) : std::nullopt;
}

}  // namespace

Result<PreparedFolder, FolderError> prepare_output_folder(const std::string& output_folder,
                                                          const jar::SourceJar& source, std::uint64_t count,
                                                          bool jads, bool force) {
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
  auto names = folder->list();
  if (!names) return folder_error(jar::os_failure(names.error()));

  // The files the source's names lead to, links followed.
  const SourceFiles source_files{source.stamp.id, id_of(jar::jad_path_of(source.path))};
  const std::string stem = jar::source_stem(platform::file_name_of(source.path));
  // Every copy name is looked up through the folder, which finds it as its
  // file system does: under another letter case where that is ignored.
  const std::vector<CopyEntry> entries =
      copy_entries(*names, stem, [&](const std::string& name) { return folder->entry_status(name).ok(); });
  if (auto error = in_the_way(*folder, entries, source_files, count, jads)) return std::move(*error);
  // The largest k has the longest name; its JAD's is as long.
  const std::string longest = jar::copy_name(stem, count) + ".jar";
  auto fits = folder->name_fits(longest);
  if (!fits) return folder_error(jar::os_failure(fits.error()));
  if (!*fits) {
    return folder_error(refusal(texts::copy_name_too_long(longest)));
  }

  // An empty text is the working folder, from which nothing is deleted; the
  // copies' names there are looked at all the same.
  jar::Result<EarlierOutput> earlier = find_earlier_output(*folder, *names, entries, source, source_files,
                                                           BatchScope{count, jads, !output_folder.empty()});
  if (!earlier) return source_error(earlier.error());
  const std::string source_file = jar::to_valid_utf8(platform::file_name_of(source.path));
  if (earlier->foreign && !force) {
    return folder_error(refusal(texts::copy_of_another_source(jar::to_valid_utf8(*earlier->foreign), source_file)));
  }
  if (earlier->not_ours && !force) {
    const std::string name = jar::to_valid_utf8(earlier->not_ours->listed);
    return folder_error(refusal(earlier->not_ours->jad ? texts::not_a_copys_jad(name, source_file)
                                                        : texts::not_a_copy(name, source_file)));
  }
  return PreparedFolder{std::move(folder).value(), std::move(earlier->files)};
}

Result<Cleared, FolderError> clear_earlier_output(const PreparedFolder& prepared,
                                                  const std::function<bool()>& stop_requested) {
  const std::vector<EarlierFile>& files = prepared.earlier;
  for (std::size_t next = 0; next < files.size();) {
    // Between copies: tens of thousands of them take seconds.
    if (stop_requested && stop_requested()) return Cleared::Stopped;
    // A copy's JAR and its JAD go together: neither a stop nor the process's
    // end falls between them, so no JAD is left without its JAR.
    const platform::ExitGuard whole;
    do {
      const EarlierFile& file = files[next++];
      auto status = prepared.folder.entry_status(file.name);
      if (!status || status->kind != platform::EntryKind::RegularFile || status->id != file.id) continue;
      auto removed = prepared.folder.remove(file.name);
      if (!removed) return folder_error(jar::os_failure(removed.error()));
    } while (next < files.size() && files[next - 1].with_next);
  }
  return Cleared::All;
}

}  // namespace batch
