#include "batch/earlier_output.h"

#include <algorithm>

#include "copies/file_source.h"
#include "midlet/copy_name.h"
#include "zip/writer_layout.h"

namespace batch {
namespace {

constexpr std::size_t kTemporaryDigits = 8;

bool is_temporary_name(const std::string& name) {
  return name.size() == 1 + kTemporaryDigits && name.front() == '.' &&
         std::all_of(name.begin() + 1, name.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

bool is_our_file(const platform::Folder& folder, const std::string& name,
                 const std::optional<platform::FileId>& source) {
  // The name itself must be a regular file: a link is the user's, whatever
  // it points to.
  auto status = folder.entry_status(name);
  if (!status || status->kind != platform::EntryKind::RegularFile || status->id == source) return false;
  auto file = folder.open_read(name);
  if (!file) return false;
  // The name may have changed hands since it was looked at.
  auto opened = file->stamp();
  if (!opened || opened->id != status->id) return false;
  return jar::has_writer_layout(jar::file_source(std::move(file).value()));
}

bool is_earlier_output(const platform::Folder& folder, const std::string& name, const std::string& stem,
                       const std::optional<platform::FileId>& source) {
  return jar::copy_number(stem, name) && is_our_file(folder, name, source);
}

bool is_leftover_temporary(const platform::Folder& folder, const std::string& name,
                           const std::optional<platform::FileId>& source) {
  return is_temporary_name(name) && is_our_file(folder, name, source);
}

}  // namespace batch
