/*
 * Turns a typed name into two candidates by string work alone, then probes them in order on disk,
 * in the working folder.
 */
#include "batch/find_source_jar.h"

#include <string_view>

#include "platform/fs.h"

namespace batch {
namespace {

constexpr std::string_view kJar = ".jar";

bool ends_with_jar(std::string_view name) { return name.ends_with(kJar); }

}  // namespace

std::vector<std::string> source_candidates(const std::string& file_name) {
  std::string_view name = file_name;
  if (!ends_with_jar(name)) return {file_name, file_name + std::string(kJar)};
  while (ends_with_jar(name)) name.remove_suffix(kJar.size());
  // "a.jar.jar" yields itself and then "a": the loop has stripped both suffixes, so "a.jar" is not
  // tried.
  return {file_name, std::string(name)};
}

Result<std::string, SourceMissing> find_source_jar(const std::string& file_name) {
  auto folder = platform::current_dir();
  if (!folder) return SourceMissing::NoWorkingFolder;
  // An empty stem joins to the working folder itself, which is no file.
  for (const std::string& name : source_candidates(file_name)) {
    std::string candidate = platform::join_path(*folder, name);
    // A folder under the first name does not end the search; the second name still gets its turn.
    if (platform::is_regular_file(candidate)) return candidate;
  }
  return SourceMissing::NoCandidate;
}

}  // namespace batch
