#include "batch/earlier_output.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "batch/earlier_jad.h"
#include "copies/copy_of_source.h"
#include "copies/file_source.h"
#include "copies/jad_file.h"
#include "midlet/jad.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "zip/writer_layout.h"

namespace batch {
namespace {

constexpr std::size_t kTemporaryDigits = 8;

// The entry opened, when it is still the file of that identity: the name may
// have changed hands since it was looked at.
std::optional<platform::File> open_same(const platform::Folder& folder, const std::string& name,
                                        const platform::FileId& id) {
  auto file = folder.open_read(name);
  if (!file) return std::nullopt;
  auto opened = file->stamp();
  if (!opened || opened->id != id) return std::nullopt;
  return std::move(file).value();
}

// The identity of the entry when it is itself a regular file and none of
// the source's files.
std::optional<platform::FileId> regular_file(const platform::Folder& folder, const std::string& name,
                                             const SourceFiles& source) {
  auto status = folder.entry_status(name);
  if (!status || status->kind != platform::EntryKind::RegularFile || source.holds(status->id)) return std::nullopt;
  return status->id;
}

// The one value that every MIDlet-Jar-Size line of a regular file of at
// most jar::kLargestJad bytes gives: the size of the copy that a JAD under
// the name describes, when it is one. The file is read once.
std::optional<std::string> jar_size_named(const platform::Folder& folder, const std::string& name,
                                          const SourceFiles& source) {
  const std::optional<platform::FileId> id = regular_file(folder, name, source);
  if (!id) return std::nullopt;
  std::optional<platform::File> file = open_same(folder, name, *id);
  if (!file) return std::nullopt;
  auto size = file->size();
  if (!size || size.value() > jar::kLargestJad) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.value()));
  auto read = file->read_at(0, bytes);
  if (!read || read.value() != bytes.size()) return std::nullopt;
  const std::vector<std::string> sizes = jar::jad_values(bytes, "MIDlet-Jar-Size");
  if (sizes.empty() || !std::all_of(sizes.begin(), sizes.end(), [&](const std::string& s) { return s == sizes[0]; })) {
    return std::nullopt;
  }
  return sizes.front();
}

// One of our copies in the folder, checked against the source.
struct CopyFound {
  platform::FileId id;
  std::uint64_t size;
  bool of_this_source;
};

// The source's contents are read once, at the first copy to check.
class CopyCheck {
 public:
  CopyCheck(const platform::Folder& folder, const jar::SourceJar& source, const SourceFiles& files)
      : folder_(folder), source_(source), files_(files) {}

  // Nothing for a name that holds none of our copies.
  jar::Result<std::optional<CopyFound>> at(const std::string& name) {
    std::optional<platform::FileId> id = our_file(folder_, name, files_);
    if (!id) return std::optional<CopyFound>();
    if (!contents_) {
      jar::Result<jar::SourceContents> read = jar::SourceContents::read(source_);
      if (!read) return read.error();
      contents_.emplace(std::move(read).value());
    }
    std::optional<platform::File> file = open_same(folder_, name, *id);
    if (!file) return std::optional<CopyFound>();
    auto size = file->size();
    if (!size) return std::optional<CopyFound>();
    const bool same = contents_->is_copied_in(std::move(*file));
    return std::optional<CopyFound>(CopyFound{*id, size.value(), same});
  }

 private:
  const platform::Folder& folder_;
  const jar::SourceJar& source_;
  const SourceFiles& files_;
  std::optional<jar::SourceContents> contents_;
};

}  // namespace

bool is_temporary_name(const std::string& name) {
  return name.size() == 1 + kTemporaryDigits && name.front() == '.' &&
         std::all_of(name.begin() + 1, name.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::optional<platform::FileId> our_file(const platform::Folder& folder, const std::string& name,
                                         const SourceFiles& source) {
  // The name itself must be a regular file: a link is the user's, whatever
  // it points to.
  auto status = folder.entry_status(name);
  if (!status || status->kind != platform::EntryKind::RegularFile || source.holds(status->id)) {
    return std::nullopt;
  }
  std::optional<platform::File> file = open_same(folder, name, status->id);
  if (!file || !jar::has_writer_layout(jar::file_source(std::move(*file)))) return std::nullopt;
  return status->id;
}

jar::Result<EarlierOutput> find_earlier_output(const platform::Folder& folder, const std::vector<std::string>& names,
                                               const std::vector<CopyEntry>& entries, const jar::SourceJar& source,
                                               const SourceFiles& source_files, const BatchScope& scope) {
  CopyCheck check(folder, source, source_files);
  EarlierOutput earlier;
  // This source's copies, named or left under a temporary name, by the size
  // a JAD gives them: a JAD left under a temporary name is told by the copy
  // it describes.
  std::unordered_map<std::string, std::uint64_t> copy_sizes;
  // The JAD an earlier batch wrote beside this source's copy k, for the
  // entry of k's JAD, which comes right after k's.
  std::optional<std::pair<std::uint64_t, platform::FileId>> jad_beside;
  auto replaced = [&](const CopyEntry& entry) {
    if (!earlier.not_ours) earlier.not_ours = entry;
  };
  for (const CopyEntry& entry : entries) {
    const bool written = entry.k <= scope.count && (!entry.jad || scope.jads);
    if (entry.jad) {
      if (!written) continue;
      const bool beside_ours = jad_beside && jad_beside->first == entry.k;
      if (auto file = regular_file(folder, entry.name, source_files);
          file && !(beside_ours && *file == jad_beside->second)) {
        replaced(entry);
      }
      continue;
    }
    if (!written && !scope.clearing) continue;
    jar::Result<std::optional<CopyFound>> found = check.at(entry.name);
    if (!found) return found.error();
    if (!*found) {
      if (written && regular_file(folder, entry.name, source_files)) replaced(entry);
      continue;
    }
    const CopyFound& copy = **found;
    if (!copy.of_this_source) {
      if (!earlier.foreign) earlier.foreign = entry.listed;
      if (written) replaced(entry);
      continue;
    }
    copy_sizes.emplace(std::to_string(copy.size), copy.size);
    if (scope.clearing) earlier.files.push_back({entry.name, copy.id});
    if (!scope.clearing && !(written && scope.jads)) continue;
    if (auto jad = earlier_jad_of(folder, entry.name, copy.size, source_files.jad)) {
      if (scope.clearing) {
        earlier.files.back().with_next = true;
        earlier.files.push_back({jar::jad_path_of(entry.name), *jad});
      }
      jad_beside.emplace(entry.k, *jad);
    }
  }
  if (!scope.clearing) return earlier;

  std::vector<const std::string*> hidden;
  for (const std::string& name : names) {
    if (!is_temporary_name(name)) continue;
    jar::Result<std::optional<CopyFound>> found = check.at(name);
    if (!found) return found.error();
    if (!*found) {
      hidden.push_back(&name);
      continue;
    }
    // A temporary name is no copy a user was given: another source's
    // leftover is that source's to clear.
    if (!(*found)->of_this_source) continue;
    copy_sizes.emplace(std::to_string((*found)->size), (*found)->size);
    earlier.files.push_back({name, (*found)->id});
  }
  // Each hidden file is read once for the size it names, then checked
  // against that one copy size: never once per copy.
  for (const std::string* name : hidden) {
    const std::optional<std::string> named = jar_size_named(folder, *name, source_files);
    if (!named) continue;
    const auto size = copy_sizes.find(*named);
    if (size == copy_sizes.end()) continue;
    if (auto jad = jad_for_size(folder, *name, size->second, source_files.jad)) {
      earlier.files.push_back({*name, *jad});
    }
  }
  return earlier;
}

}  // namespace batch
