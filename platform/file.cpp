/*
 * Carries out file operations as POSIX system calls on one owned descriptor. Opens, reads, writes
 * and syncs ask due_fault first, so an injected code comes back before the system is asked for
 * anything. Reads carry their own offset and leave the file position alone, while both kinds of
 * write advance it and may take fewer bytes than offered, which the returned count tells.
 */
#include "platform/file.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>

#include "platform/descriptor.h"
#include "platform/fault_seam.h"
#include "platform/stat_info.h"

namespace platform {
namespace {

// IOV_MAX, as POSIX promises it at the least and Linux has it.
constexpr std::size_t kMostPieces = 1024;

}  // namespace

Result<File, OsError> File::open_read(const std::string& path) { return open_read_at(AT_FDCWD, path); }

Result<File, OsError> File::open_read_at(int folder, const std::string& name) {
  if (auto fault = due_fault(FaultPoint::OpenRead)) return OsError{*fault};
  int fd;
  do {
    fd = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return last_os_error();
  // Owned from here on, so that a failing fcntl below does not leak the descriptor.
  File file{OsHandle(fd)};
  // Only the open must not wait; reads keep the usual meaning.
  int flags = ::fcntl(fd, F_GETFL);
  // F_SETFL replaces the whole set of status flags, so the ones just read are passed back with
  // only O_NONBLOCK taken out.
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return last_os_error();
  return file;
}

Result<File, OsError> File::create_new(const std::string& path) {
  if (auto fault = due_fault(FaultPoint::Create)) return OsError{*fault};
  int fd;
  do {
    // O_EXCL makes a name already taken, even by a dangling link, fail with EEXIST; the umask
    // narrows 0666.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return last_os_error();
  return File(OsHandle(fd));
}

Result<std::uint64_t, OsError> File::size() const {
  struct stat info;
  if (::fstat(descriptor(handle_), &info) != 0) return last_os_error();
  return static_cast<std::uint64_t>(info.st_size);
}

Result<FileStamp, OsError> File::stamp() const {
  struct stat info;
  if (::fstat(descriptor(handle_), &info) != 0) return last_os_error();
  return stamp_of(info);
}

Result<bool, OsError> File::is_regular() const {
  struct stat info;
  if (::fstat(descriptor(handle_), &info) != 0) return last_os_error();
  return S_ISREG(info.st_mode);
}

Result<std::size_t, OsError> File::read_at(std::uint64_t offset, std::span<std::uint8_t> into) const {
  // off_t is signed: a larger offset would turn negative in the cast below.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return OsError{EINVAL};
  if (auto fault = due_fault(FaultPoint::Read)) return OsError{*fault};
  std::size_t done = 0;
  while (done < into.size()) {
    ssize_t n = ::pread(descriptor(handle_), into.data() + done, into.size() - done,
                        static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      // An error after some bytes were read returns the error alone; the count so far is dropped.
      return last_os_error();
    }
    // Zero means the end of the file: with 10 bytes left and a span of 16, the first pread can
    // give 10, the next gives 0, and 10 is returned.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

Result<std::size_t, OsError> File::write_gather(std::span<const std::span<const std::uint8_t>> pieces) {
  if (auto fault = due_fault(FaultPoint::Write)) return OsError{*fault};
  // No more pieces in one call than the system takes.
  iovec vectors[kMostPieces];
  // Of 1500 pieces only the first 1024 are offered, and the returned count covers just those.
  const std::size_t count = std::min(pieces.size(), kMostPieces);
  for (std::size_t i = 0; i < count; ++i) {
    // iovec has no const form; writev only reads through the pointer.
    vectors[i].iov_base = const_cast<std::uint8_t*>(pieces[i].data());
    vectors[i].iov_len = pieces[i].size();
  }
  for (;;) {
    ssize_t n = ::writev(descriptor(handle_), vectors, static_cast<int>(count));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return last_os_error();
  }
}

Result<std::size_t, OsError> File::write(std::span<const std::uint8_t> bytes) {
  if (auto fault = due_fault(FaultPoint::Write)) return OsError{*fault};
  for (;;) {
    ssize_t n = ::write(descriptor(handle_), bytes.data(), bytes.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return last_os_error();
  }
}

Result<Ok, OsError> File::sync() {
  if (auto fault = due_fault(FaultPoint::Sync)) return OsError{*fault};
  if (::fsync(descriptor(handle_)) != 0) return last_os_error();
  return Ok{};
}

Result<Ok, OsError> File::close() { return handle_.close(); }

}  // namespace platform
