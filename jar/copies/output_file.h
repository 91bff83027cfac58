#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/exit_guard.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "zip/error.h"

namespace jar {

// A file's whole new content, written and flushed to the device in the
// folder, that has not taken its name yet. Where the file system can make a
// file without a name it has none until name() gives it one; elsewhere it
// lies under a short hidden temporary name (".<8 hex digits>"). Let go
// unnamed, it leaves nothing behind: the temporary name is removed, also when
// a stop ends the process meanwhile (platform::exit_between_guards). The
// folder must outlive it.
class StagedFile {
 public:
  // Writes the bytes into a new file in the folder and flushes them.
  static Result<StagedFile> write(const platform::Folder& folder, std::span<const std::uint8_t> bytes);
  // The same for bytes in pieces, written in order with gather writes.
  static Result<StagedFile> write(const platform::Folder& folder,
                                  std::span<const std::span<const std::uint8_t>> pieces);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  // Puts the file under `name` in one step, replacing what was there: the
  // name holds either its old content or all of the new bytes, never a part.
  // On failure the name is left as it was.
  Result<Ok> name(const std::string& name);

 private:
  StagedFile(const platform::Folder& folder, std::optional<platform::File> unnamed,
             std::optional<std::string> temp);
  const platform::Folder* folder_;
  std::optional<platform::File> unnamed_;  // a file without a name, still open
  std::optional<std::string> temp_;        // the temporary name, while it has one
  // Removes the temporary name if the process ends between guards meanwhile.
  std::unique_ptr<platform::RemovedAtExit> removed_at_exit_;
};

}  // namespace jar
