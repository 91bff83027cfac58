#include "jar/output_file.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string_view>

#include "platform/file.h"
#include "platform/fs.h"

namespace jar {
namespace {

// Attempts at a free temporary name before the last EEXIST is reported.
constexpr int kNameAttempts = 64;
constexpr std::string_view kPartialMark = ".partial-";
constexpr std::size_t kSuffixDigits = 8;

struct TempFile {
  platform::File file;
  std::string path;
};

// The temporary name must not end in ".jar", so that nothing takes it for a
// finished copy.
std::string temp_name(const std::string& path, std::random_device& random) {
  char suffix[kSuffixDigits + 1];
  std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
  return path + std::string(kPartialMark) + suffix;
}

Result<TempFile> create_temp(const std::string& path) {
  std::random_device random;
  for (int attempt = 1;; ++attempt) {
    std::string name = temp_name(path, random);
    auto file = platform::File::create_new(name);
    if (file) return TempFile{std::move(file).value(), std::move(name)};
    if (!platform::is_already_exists(file.error()) || attempt == kNameAttempts) {
      return Error(IoError::system(file.error().code));
    }
  }
}

// Writes, flushes and closes the file; the file is closed on every path.
Result<Ok> fill(platform::File file, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    auto written = file.write(bytes);
    if (!written) return Error(IoError::system(written.error().code));
    if (written.value() == 0) return Error(IoError::fixed("failed to write whole buffer"));
    bytes = bytes.subspan(written.value());
  }
  auto synced = file.sync();
  if (!synced) return Error(IoError::system(synced.error().code));
  auto closed = file.close();
  if (!closed) return Error(IoError::system(closed.error().code));
  return Ok{};
}

}  // namespace

bool is_partial_jar_name(std::string_view file_name) {
  constexpr std::string_view kJar = ".jar";
  if (file_name.size() < kSuffixDigits) return false;
  const std::string_view suffix = file_name.substr(file_name.size() - kSuffixDigits);
  file_name.remove_suffix(kSuffixDigits);
  if (!file_name.ends_with(kPartialMark)) return false;
  file_name.remove_suffix(kPartialMark.size());
  return file_name.ends_with(kJar) &&
         std::all_of(suffix.begin(), suffix.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

Result<Ok> write_output_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  Result<TempFile> temp = create_temp(path);
  if (!temp) return temp.error();
  const std::string temp_path = temp->path;
  Result<Ok> written = fill(std::move(temp->file), bytes);
  if (written) {
    auto renamed = platform::rename_file(temp_path, path);
    if (renamed) return Ok{};
    written = Error(IoError::system(renamed.error().code));
  }
  // The first failure is the one to report; a failed removal adds nothing to it.
  (void)platform::remove_file(temp_path);
  return written;
}

}  // namespace jar
