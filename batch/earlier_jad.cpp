#include "batch/earlier_jad.h"

#include <algorithm>
#include <vector>

#include "copies/jad_file.h"
#include "midlet/jad.h"
#include "platform/file.h"

namespace batch {
namespace {

std::optional<std::vector<std::uint8_t>> small_file(const platform::Folder& folder, const std::string& name,
                                                    const platform::FileId& id) {
  auto file = folder.open_read(name);
  if (!file) return std::nullopt;
  // The name may have changed hands since it was looked at.
  auto opened = file->stamp();
  if (!opened || opened->id != id) return std::nullopt;
  auto size = file->size();
  if (!size || size.value() > jar::kLargestJad) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.value()));
  auto read = file->read_at(0, bytes);
  if (!read || read.value() != bytes.size()) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<platform::FileId> jad_for_size(const platform::Folder& folder, const std::string& jad,
                                             std::uint64_t jar_size,
                                             const std::optional<platform::FileId>& source_jad) {
  // A link is the user's, whatever it points to.
  auto entry = folder.entry_status(jad);
  if (!entry || entry->kind != platform::EntryKind::RegularFile || entry->id == source_jad) return std::nullopt;
  const std::optional<std::vector<std::uint8_t>> bytes = small_file(folder, jad, entry->id);
  if (!bytes) return std::nullopt;
  const std::vector<std::string> sizes = jar::jad_values(*bytes, "MIDlet-Jar-Size");
  const std::string expected = std::to_string(jar_size);
  const bool ours = !sizes.empty() && std::all_of(sizes.begin(), sizes.end(),
                                                  [&](const std::string& s) { return s == expected; });
  if (!ours) return std::nullopt;
  return entry->id;
}

std::optional<platform::FileId> earlier_jad_of(const platform::Folder& folder, const std::string& jar_name,
                                               std::uint64_t jar_size,
                                               const std::optional<platform::FileId>& source_jad) {
  if (!jar_name.ends_with(".jar")) return std::nullopt;
  return jad_for_size(folder, jar::jad_path_of(jar_name), jar_size, source_jad);
}

}  // namespace batch
