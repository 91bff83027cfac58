#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "platform/fs.h"
#include "platform/os_error.h"
#include "platform/os_handle.h"
#include "result/result.h"

namespace platform {

// An open file, closed when its owner lets go. Move-only.
class File {
 public:
  // Opens for reading without waiting: a FIFO without a writer, or a file
  // under a lease, does not hold the call up. Reads then wait as usual.
  static Result<File, OsError> open_read(const std::string& path);
  // Creates a new file that must not exist yet, for writing.
  static Result<File, OsError> create_new(const std::string& path);

  Result<std::uint64_t, OsError> size() const;
  // The open file's identity and change stamp.
  Result<FileStamp, OsError> stamp() const;
  // Whether the open file is a regular file (not a folder, FIFO or device).
  Result<bool, OsError> is_regular() const;
  // Reads at an absolute position until the span is full or the file ends;
  // returns the count read. Interrupted reads are repeated.
  Result<std::size_t, OsError> read_at(std::uint64_t offset, std::span<std::uint8_t> into) const;
  // One write call at the current position; returns the count the system took
  // (0 means it took nothing). Interrupted writes are repeated.
  Result<std::size_t, OsError> write(std::span<const std::uint8_t> bytes);
  // One gather write of the pieces in order at the current position (writev
  // on POSIX; on Windows the first non-empty piece alone); returns the count
  // the system took, as write() does.
  Result<std::size_t, OsError> write_gather(std::span<const std::span<const std::uint8_t>> pieces);
  // Flushes the file's data to the device.
  Result<Ok, OsError> sync();
  Result<Ok, OsError> close();

 private:
  friend class Folder;
  explicit File(OsHandle handle) : handle_(std::move(handle)) {}
  // The POSIX side's open_read for a name in the folder whose descriptor is
  // `folder` (AT_FDCWD for a path); Windows goes by the path instead.
  static Result<File, OsError> open_read_at(int folder, const std::string& name);
  OsHandle handle_;
};

}  // namespace platform
