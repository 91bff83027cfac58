#include "copies/output_file.h"

#include <cstdio>
#include <random>
#include <utility>

#include "copies/os_failure.h"

namespace jar {
namespace {

// Attempts at a free temporary name before the last EEXIST is reported.
constexpr int kNameAttempts = 64;

// A hidden name of nine bytes. Every POSIX file system holds names of 14
// bytes, so it fits wherever the copy's own name does, however long that is;
// and it does not end in ".jar", so nothing takes it for a copy.
std::string temp_name(std::random_device& random) {
  char name[16];
  std::snprintf(name, sizeof name, ".%08x", static_cast<unsigned>(random()));
  return name;
}

// Tries fresh temporary names until `make` does not find one taken; gives the
// name made.
template <class Make>
Result<std::string> under_temp_name(Make make) {
  std::random_device random;
  for (int attempt = 1;; ++attempt) {
    std::string name = temp_name(random);
    ::Result<Ok, platform::OsError> made = make(name);
    if (made) return name;
    if (!platform::is_already_exists(made.error()) || attempt == kNameAttempts) {
      return os_failure(made.error());
    }
  }
}

// Writes the bytes whole, one write after another.
Result<Ok> write_all(platform::File& file, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    auto written = file.write(bytes);
    if (!written) return os_failure(written.error());
    if (written.value() == 0) return Error(ShortWrite{});
    bytes = bytes.subspan(written.value());
  }
  return Ok{};
}

// Writes all of the pieces in order and flushes them to the device.
Result<Ok> fill(platform::File& file, std::span<const std::span<const std::uint8_t>> pieces) {
  for (;;) {
    while (!pieces.empty() && pieces.front().empty()) pieces = pieces.subspan(1);
    if (pieces.empty()) break;
    auto written = file.write_gather(pieces);
    if (!written) return os_failure(written.error());
    if (written.value() == 0) return Error(ShortWrite{});
    std::size_t taken = written.value();
    while (!pieces.empty() && taken >= pieces.front().size()) {
      taken -= pieces.front().size();
      pieces = pieces.subspan(1);
    }
    // A write that stopped inside a piece: its rest goes on its own.
    if (taken > 0) {
      Result<Ok> rest = write_all(file, pieces.front().subspan(taken));
      if (!rest) return rest;
      pieces = pieces.subspan(1);
    }
  }
  auto synced = file.sync();
  if (!synced) return os_failure(synced.error());
  return Ok{};
}

}  // namespace

StagedFile::StagedFile(const platform::Folder& folder, std::optional<platform::File> unnamed,
                       std::optional<std::string> temp)
    : folder_(&folder), unnamed_(std::move(unnamed)), temp_(std::move(temp)) {
  if (temp_) removed_at_exit_ = std::make_unique<platform::RemovedAtExit>(folder, *temp_);
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : folder_(other.folder_),
      unnamed_(std::move(other.unnamed_)),
      temp_(std::move(other.temp_)),
      removed_at_exit_(std::move(other.removed_at_exit_)) {
  other.unnamed_.reset();
  other.temp_.reset();
}

StagedFile::~StagedFile() {
  // The first failure is the one reported; a failed removal adds nothing to it.
  if (temp_) (void)folder_->remove(*temp_);
  removed_at_exit_.reset();
}

Result<StagedFile> StagedFile::write(const platform::Folder& folder, std::span<const std::uint8_t> bytes) {
  const std::span<const std::uint8_t> whole[] = {bytes};
  return write(folder, whole);
}

Result<StagedFile> StagedFile::write(const platform::Folder& folder,
                                     std::span<const std::span<const std::uint8_t>> bytes) {
  // Without a name while it is written, a failure or the process's end
  // leaves nothing behind.
  auto unnamed = folder.create_unnamed();
  if (unnamed) {
    Result<Ok> filled = fill(*unnamed, bytes);
    if (!filled) return filled.error();
    return StagedFile(folder, std::move(unnamed).value(), std::nullopt);
  }
  if (!platform::is_unsupported(unnamed.error())) return os_failure(unnamed.error());
  // Where the file system cannot make a file without a name, the file is
  // written under its temporary name, removed on every failure.
  std::optional<platform::File> file;
  Result<std::string> temp = under_temp_name([&](const std::string& name) {
    auto created = folder.create_new(name);
    if (!created) return ::Result<Ok, platform::OsError>(created.error());
    file.emplace(std::move(created).value());
    return ::Result<Ok, platform::OsError>(Ok{});
  });
  if (!temp) return temp.error();
  StagedFile staged(folder, std::nullopt, *temp);
  Result<Ok> filled = fill(*file, bytes);
  if (!filled) return filled.error();
  auto closed = file->close();
  if (!closed) return os_failure(closed.error());
  return staged;
}

Result<Ok> StagedFile::name(const std::string& name) {
  if (unnamed_) {
    // A link cannot replace the file a copy may find at its own name: the
    // file goes to a temporary name first, and is renamed from there.
    Result<std::string> temp = under_temp_name(
        [this](const std::string& candidate) { return folder_->link(*unnamed_, candidate); });
    if (!temp) return temp.error();
    temp_ = *temp;
    removed_at_exit_ = std::make_unique<platform::RemovedAtExit>(*folder_, *temp_);
    auto closed = unnamed_->close();
    unnamed_.reset();
    if (!closed) return os_failure(closed.error());
  }
  auto renamed = folder_->rename(*temp_, name);
  if (!renamed) return os_failure(renamed.error());
  temp_.reset();
  removed_at_exit_.reset();
  return Ok{};
}

}  // namespace jar
