#include "jar/output_file.h"

#include <cstdio>
#include <optional>
#include <random>
#include <string_view>

#include "platform/file.h"
#include "platform/fs.h"

namespace jar {
namespace {

// Attempts at a free temporary name before the last EEXIST is reported.
constexpr int kNameAttempts = 64;
constexpr std::size_t kSuffixDigits = 8;

Error system_error(const platform::OsError& error) { return Error(OsFailure{error.code}); }

// A hidden name of nine bytes in the folder. Every POSIX file system holds
// names of 14 bytes, so it fits wherever the copy's own name does, however
// long that is; and it does not end in ".jar", so nothing takes it for a copy.
std::string temp_path(const std::string& folder, std::random_device& random) {
  char name[kSuffixDigits + 2];
  std::snprintf(name, sizeof name, ".%08x", static_cast<unsigned>(random()));
  return platform::join_path(folder, name);
}

// Tries fresh temporary names until `make` does not find one taken; gives the
// name made.
template <class Make>
Result<std::string> under_temp_name(const std::string& folder, Make make) {
  std::random_device random;
  for (int attempt = 1;; ++attempt) {
    std::string path = temp_path(folder, random);
    ::Result<Ok, platform::OsError> made = make(path);
    if (made) return path;
    if (!platform::is_already_exists(made.error()) || attempt == kNameAttempts) {
      return system_error(made.error());
    }
  }
}

// Writes all of the bytes and flushes them to the device.
Result<Ok> fill(platform::File& file, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    auto written = file.write(bytes);
    if (!written) return system_error(written.error());
    if (written.value() == 0) return Error(ShortWrite{});
    bytes = bytes.subspan(written.value());
  }
  auto synced = file.sync();
  if (!synced) return system_error(synced.error());
  return Ok{};
}

// Moves the finished file from its temporary name over `path`; on failure the
// temporary name is removed.
Result<Ok> move_into_place(const std::string& temp, const std::string& path) {
  auto renamed = platform::rename_file(temp, path);
  if (renamed) return Ok{};
  // The first failure is the one to report; a failed removal adds nothing to it.
  (void)platform::remove_file(temp);
  return system_error(renamed.error());
}

// The file has no name while it is written: a failure, or the process's end,
// leaves nothing behind. Complete, it is linked to a temporary name, because a
// link cannot replace the file a copy may find at its own name.
Result<Ok> write_unnamed(platform::File file, const std::string& folder, const std::string& path,
                         std::span<const std::uint8_t> bytes) {
  Result<Ok> filled = fill(file, bytes);
  if (!filled) return filled;
  Result<std::string> temp =
      under_temp_name(folder, [&file](const std::string& name) { return file.link(name); });
  if (!temp) return temp.error();
  auto closed = file.close();
  if (!closed) {
    (void)platform::remove_file(*temp);
    return system_error(closed.error());
  }
  return move_into_place(*temp, path);
}

// Where the file system cannot make a file without a name, the file is
// written under its temporary name, removed on every failure.
Result<Ok> write_named(const std::string& folder, const std::string& path,
                       std::span<const std::uint8_t> bytes) {
  std::optional<platform::File> file;
  Result<std::string> temp = under_temp_name(folder, [&file](const std::string& name) {
    auto created = platform::File::create_new(name);
    if (!created) return ::Result<Ok, platform::OsError>(created.error());
    file.emplace(std::move(created).value());
    return ::Result<Ok, platform::OsError>(Ok{});
  });
  if (!temp) return temp.error();
  Result<Ok> filled = fill(*file, bytes);
  if (filled) {
    auto closed = file->close();
    if (closed) return move_into_place(*temp, path);
    filled = system_error(closed.error());
  }
  (void)platform::remove_file(*temp);
  return filled;
}

}  // namespace

Result<Ok> write_output_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::string folder = platform::folder_of(path);
  auto unnamed = platform::File::create_unnamed(folder);
  if (unnamed) return write_unnamed(std::move(unnamed).value(), folder, path, bytes);
  if (!platform::is_unsupported(unnamed.error())) return system_error(unnamed.error());
  return write_named(folder, path, bytes);
}

}  // namespace jar
