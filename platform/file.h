#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/fs.h"
#include "platform/os_error.h"
#include "platform/result.h"

namespace platform {

// An open file, closed when the last owner lets go. Move-only.
class File {
 public:
  // Opens for reading without waiting: a FIFO without a writer, or a file
  // under a lease, does not hold the call up. Reads then wait as usual.
  static Result<File, OsError> open_read(const std::string& path);
  // Creates a new file that must not exist yet, for writing.
  static Result<File, OsError> create_new(const std::string& path);

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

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
  // Flushes the file's data to the device.
  Result<Ok, OsError> sync();
  Result<Ok, OsError> close();

 private:
  friend class Folder;
#ifdef _WIN32
  explicit File(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;  // a HANDLE of CreateFileW; null when closed
#else
  explicit File(int fd) : fd_(fd) {}
  // open_read for a name in the folder open as `folder_fd`.
  static Result<File, OsError> open_read_at(int folder_fd, const std::string& name);
  int fd_ = -1;
#endif
};

}  // namespace platform
