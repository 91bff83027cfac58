#include "batch/earlier_jad.h"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "copies/build_copy.h"
#include "copies/file_source.h"
#include "copies/jad_file.h"
#include "midlet/copy_naming.h"
#include "midlet/jad.h"
#include "midlet/jar_url.h"
#include "platform/file.h"
#include "zip/zip_reader.h"

namespace batch {
namespace {

constexpr std::string_view kJarSize = "MIDlet-Jar-Size";

// A JAD of the folder that may be this tool's: a regular file (a link is the
// user's, whatever it points to), not the source's own JAD, small enough to
// be one, with its bytes.
struct JadFound {
  platform::FileId id;
  std::vector<std::uint8_t> bytes;
};

std::optional<JadFound> read_jad_in(const platform::Folder& folder, const std::string& name,
                                    const std::optional<platform::FileId>& source_jad) {
  auto entry = folder.entry_status(name);
  if (!entry || entry->kind != platform::EntryKind::RegularFile || entry->id == source_jad) return std::nullopt;
  auto file = folder.open_read(name);
  if (!file) return std::nullopt;
  // The name may have changed hands since it was looked at.
  auto opened = file->stamp();
  if (!opened || opened->id != entry->id) return std::nullopt;
  auto size = file->size();
  if (!size || size.value() > jar::kLargestJad) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.value()));
  auto read = file->read_at(0, bytes);
  if (!read || read.value() != bytes.size()) return std::nullopt;
  return JadFound{entry->id, std::move(bytes)};
}

// Whether every one of the values is `wanted`, and there is one at least.
bool all_are(const std::vector<std::string>& values, const std::string& wanted) {
  return !values.empty() && std::all_of(values.begin(), values.end(), [&](const std::string& v) { return v == wanted; });
}

// The MIDlet-Name of the manifest of the copy `jar_name`, while the name
// still holds a file of its size; nothing when it has none or cannot be read.
std::optional<std::string> copy_midlet_name(const platform::Folder& folder, const std::string& jar_name,
                                            std::uint64_t jar_size) {
  auto file = folder.open_read(jar_name);
  if (!file) return std::nullopt;
  auto size = file->size();
  if (!size || size.value() != jar_size) return std::nullopt;
  jar::Result<jar::ZipReader> reader = jar::ZipReader::open(jar::file_source(std::move(file).value()));
  if (!reader) return std::nullopt;
  jar::Result<std::optional<std::vector<std::uint8_t>>> manifest = jar::manifest_of(*reader);
  if (!manifest || !manifest->has_value()) return std::nullopt;
  return jar::manifest_midlet_name(**manifest);
}

// Whether a JAD without MIDlet-Jar-Size holds what every JAD written beside
// the copy `jar_name` holds: its JAR URL and its MIDlet-Name.
bool describes_copy(std::span<const std::uint8_t> jad, const platform::Folder& folder, const std::string& jar_name,
                    std::uint64_t jar_size) {
  const std::vector<std::string> urls = jar::jad_values(jad, "MIDlet-Jar-URL");
  const bool names_the_jar = !urls.empty() && std::all_of(urls.begin(), urls.end(), [&](const std::string& url) {
    return jar::with_jar_file_name(url, jar_name) == url;
  });
  if (!names_the_jar) return false;
  const std::vector<std::string> names = jar::jad_values(jad, "MIDlet-Name");
  if (names.empty()) return false;
  const std::optional<std::string> copy_name = copy_midlet_name(folder, jar_name, jar_size);
  return copy_name && all_are(names, *copy_name);
}

}  // namespace

std::optional<platform::FileId> jad_for_size(const platform::Folder& folder, const std::string& jad,
                                             std::uint64_t jar_size,
                                             const std::optional<platform::FileId>& source_jad) {
  const std::optional<JadFound> found = read_jad_in(folder, jad, source_jad);
  if (!found || !all_are(jar::jad_values(found->bytes, kJarSize), std::to_string(jar_size))) return std::nullopt;
  return found->id;
}

std::optional<platform::FileId> earlier_jad_of(const platform::Folder& folder, const std::string& jar_name,
                                               std::uint64_t jar_size,
                                               const std::optional<platform::FileId>& source_jad) {
  if (!jar_name.ends_with(".jar")) return std::nullopt;
  const std::optional<JadFound> found = read_jad_in(folder, jar::jad_path_of(jar_name), source_jad);
  if (!found) return std::nullopt;
  const std::vector<std::string> sizes = jar::jad_values(found->bytes, kJarSize);
  const bool ours = sizes.empty() ? describes_copy(found->bytes, folder, jar_name, jar_size)
                                  : all_are(sizes, std::to_string(jar_size));
  if (!ours) return std::nullopt;
  return found->id;
}

}  // namespace batch
