#include "batch/earlier_output.h"

#include <algorithm>
#include <utility>

#include "batch/earlier_jad.h"
#include "copies/copy_of_source.h"
#include "copies/file_source.h"
#include "copies/jad_file.h"
#include "midlet/copy_name.h"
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
                                               const jar::SourceJar& source, const SourceFiles& source_files,
                                               std::uint64_t count, bool clearing) {
  const std::string stem = jar::source_stem(platform::file_name_of(source.path));
  CopyCheck check(folder, source, source_files);
  EarlierOutput earlier;
  std::optional<std::uint64_t> lowest_foreign;
  // This source's copies, named or left under a temporary name, by size: a
  // JAD left under a temporary name is told by the copy it describes.
  std::vector<std::uint64_t> copy_sizes;
  std::vector<const std::string*> hidden;
  for (const std::string& name : names) {
    const std::optional<std::uint64_t> k = jar::copy_number(stem, name);
    const bool temporary = is_temporary_name(name);
    if (!(k && (clearing || *k <= count)) && !(temporary && clearing)) continue;
    jar::Result<std::optional<CopyFound>> found = check.at(name);
    if (!found) return found.error();
    if (!*found) {
      if (temporary) hidden.push_back(&name);
      continue;
    }
    const CopyFound& copy = **found;
    if (!copy.of_this_source) {
      // A temporary name is no copy a user was given: another source's
      // leftover is that source's to clear.
      if (k && (!lowest_foreign || *k < *lowest_foreign)) lowest_foreign = k;
      continue;
    }
    copy_sizes.push_back(copy.size);
    if (!clearing) continue;
    earlier.files.push_back({name, copy.id});
    if (!k) continue;
    if (auto jad = earlier_jad_of(folder, name, copy.size, source_files.jad)) {
      earlier.files.push_back({jar::jad_path_of(name), *jad});
    }
  }
  for (const std::string* name : hidden) {
    for (std::uint64_t size : copy_sizes) {
      if (auto jad = jad_for_size(folder, *name, size, source_files.jad)) {
        earlier.files.push_back({*name, *jad});
        break;
      }
    }
  }
  if (lowest_foreign) earlier.foreign = jar::copy_name(stem, *lowest_foreign) + ".jar";
  return earlier;
}

}  // namespace batch
