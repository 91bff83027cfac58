#include "batch/earlier_jad.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "copies/jad_file.h"
#include "midlet/jad.h"
#include "platform/file.h"

namespace batch {
namespace {

std::optional<std::uint64_t> size_of(const platform::Folder& folder, const std::string& name) {
  auto file = folder.open_read(name);
  if (!file) return std::nullopt;
  auto size = file->size();
  if (!size) return std::nullopt;
  return size.value();
}

std::optional<std::vector<std::uint8_t>> small_file(const platform::Folder& folder, const std::string& name) {
  auto file = folder.open_read(name);
  if (!file) return std::nullopt;
  auto size = file->size();
  if (!size || size.value() > jar::kLargestJad) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.value()));
  auto read = file->read_at(0, bytes);
  if (!read || read.value() != bytes.size()) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<std::string> earlier_jad_of(const platform::Folder& folder, const std::string& jar_name,
                                          const std::optional<platform::FileId>& source_jad) {
  if (!jar_name.ends_with(".jar")) return std::nullopt;
  std::string jad = jar::jad_path_of(jar_name);
  // A link is the user's, whatever it points to.
  auto entry = folder.entry_status(jad);
  if (!entry || entry->kind != platform::EntryKind::RegularFile || entry->id == source_jad) return std::nullopt;

  const std::optional<std::uint64_t> jar_size = size_of(folder, jar_name);
  const std::optional<std::vector<std::uint8_t>> bytes = small_file(folder, jad);
  if (!jar_size || !bytes) return std::nullopt;
  const std::vector<std::string> sizes = jar::jad_values(*bytes, "MIDlet-Jar-Size");
  const std::string expected = std::to_string(*jar_size);
  const bool ours = !sizes.empty() && std::all_of(sizes.begin(), sizes.end(),
                                                  [&](const std::string& s) { return s == expected; });
  if (!ours) return std::nullopt;
  return jad;
}

}  // namespace batch
