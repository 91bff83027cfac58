#include "batch/earlier_jad.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "jar/jad.h"
#include "platform/file.h"
#include "platform/fs.h"

namespace batch {
namespace {

// Far above any JAD this tool writes from a real one; a larger file is not
// read at all.
constexpr std::uint64_t kLargestJad = std::uint64_t{1} << 20;

std::optional<std::uint64_t> size_of(const std::string& path) {
  auto file = platform::File::open_read(path);
  if (!file) return std::nullopt;
  auto size = file->size();
  if (!size) return std::nullopt;
  return size.value();
}

std::optional<std::vector<std::uint8_t>> small_file(const std::string& path) {
  auto file = platform::File::open_read(path);
  if (!file) return std::nullopt;
  auto size = file->size();
  if (!size || size.value() > kLargestJad) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.value()));
  auto read = file->read_at(0, bytes);
  if (!read || read.value() != bytes.size()) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<std::string> earlier_jad_of(const std::string& jar_path,
                                          const std::string& source_path) {
  if (!platform::file_name_of(jar_path).ends_with(".jar")) return std::nullopt;
  std::string jad = jar::jad_path_of(jar_path);
  // A link is the user's, whatever it points to.
  auto entry = platform::entry_status(jad);
  if (!entry || entry->kind != platform::EntryKind::RegularFile) return std::nullopt;
  auto source_jad = platform::file_id(jar::jad_path_of(source_path));
  if (source_jad && entry->id == *source_jad) return std::nullopt;

  const std::optional<std::uint64_t> jar_size = size_of(jar_path);
  const std::optional<std::vector<std::uint8_t>> bytes = small_file(jad);
  if (!jar_size || !bytes) return std::nullopt;
  const std::vector<std::string> sizes = jar::jad_values(*bytes, "MIDlet-Jar-Size");
  const std::string expected = std::to_string(*jar_size);
  const bool ours = !sizes.empty() && std::all_of(sizes.begin(), sizes.end(),
                                                  [&](const std::string& s) { return s == expected; });
  if (!ours) return std::nullopt;
  return jad;
}

}  // namespace batch
