#include "batch/find_source_jar.h"

#include <string_view>

#include "platform/fs.h"

namespace batch {
namespace {

constexpr std::string_view kJar = ".jar";

bool ends_with_jar(std::string_view name) { return name.ends_with(kJar); }

}  // namespace

Result<std::string, SourceMissing> find_source_jar(const std::string& file_name) {
  auto folder = platform::current_dir();
  if (!folder) return SourceMissing::NoWorkingFolder;

  std::string as_typed = platform::join_path(*folder, file_name);
  if (platform::is_regular_file(as_typed)) return as_typed;

  std::string_view name = file_name;
  if (!ends_with_jar(name)) {
    std::string with_jar = platform::join_path(*folder, file_name + std::string(kJar));
    if (platform::is_regular_file(with_jar)) return with_jar;
    return SourceMissing::NoCandidate;
  }
  while (ends_with_jar(name)) name.remove_suffix(kJar.size());
  // An empty stem joins to the working folder itself, which is no file.
  std::string stem = platform::join_path(*folder, std::string(name));
  if (platform::is_regular_file(stem)) return stem;
  return SourceMissing::NoCandidate;
}

}  // namespace batch
