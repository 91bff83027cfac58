/*
 * Works on one folder through a descriptor held open, so that its entries stay reachable even when
 * the folder is moved. A file can get its final name in two ways: create_unnamed followed by link,
 * or create_new under another name followed by rename. The first refuses a name already taken, the
 * second replaces what is there. Either way the new name is an entry of the folder, which sync
 * flushes separately from the file's own data.
 */
#include "platform/folder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/descriptor.h"
#include "platform/fault_seam.h"
#include "platform/folder_names.h"
#include "platform/stat_info.h"

namespace platform {
namespace {

// The name under which the system shows an open file of this process; linking
// it gives a file without a name one.
std::string proc_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Repeats a call that gives a descriptor, or a negative value with errno set, for as long as a
// signal interrupts it.
template <class Call>
int retried(Call call) {
  int fd;
  do {
    fd = call();
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

Result<Folder, OsError> Folder::open(const std::string& path) {
  const char* name = path.empty() ? "." : path.c_str();
  int fd = retried([name] { return ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return last_os_error();
  return Folder(OsHandle(fd), path);
}

Result<Ok, OsError> Folder::lock() {
  // flock belongs to the open file description, so a second open of the same folder conflicts even
  // within one process. LOCK_NB turns the wait into EWOULDBLOCK, the code is_in_use looks for.
  if (::flock(descriptor(handle_), LOCK_EX | LOCK_NB) != 0) return last_os_error();
  return Ok{};
}

// Opens "." anew instead of duplicating handle_: a duplicate would share its read position, and a
// second listing could then start at the end.
Result<std::vector<std::string>, OsError> Folder::list() const {
  // A descriptor of its own: fdopendir takes the one it is given.
  int fd = retried([this] { return ::openat(descriptor(handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return last_os_error();
  return names_in_folder(fd);
}

Result<EntryStatus, OsError> Folder::entry_status(const std::string& name) const {
  struct stat info;
  if (::fstatat(descriptor(handle_), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return last_os_error();
  return status_of(info);
}

Result<bool, OsError> Folder::name_fits(const std::string& name) const {
  // fpathconf returns -1 both for "no limit" and for an error; only errno, cleared beforehand,
  // tells them apart.
  errno = 0;
  const long limit = ::fpathconf(descriptor(handle_), _PC_NAME_MAX);
  if (limit < 0) {
    if (errno != 0) return last_os_error();
    // The file system sets no limit.
    return true;
  }
  // With a limit of 255, a name of 255 bytes fits and one of 256 does not.
  return name.size() <= static_cast<std::size_t>(limit);
}

Result<File, OsError> Folder::open_read(const std::string& name) const {
  return File::open_read_at(descriptor(handle_), name);
}

Result<File, OsError> Folder::create_new(const std::string& name) const {
  if (auto fault = due_fault(FaultPoint::Create)) return OsError{*fault};
  int fd = retried(
      [&] { return ::openat(descriptor(handle_), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
  if (fd < 0) return last_os_error();
  return File(OsHandle(fd));
}

Result<File, OsError> Folder::create_unnamed() const {
  if (auto fault = due_fault(FaultPoint::CreateUnnamed)) return OsError{*fault};
  // A fault set for Create thus reaches files without a name too.
  if (auto fault = due_fault(FaultPoint::Create)) return OsError{*fault};
#ifdef O_TMPFILE
  // O_EXCL is left out on purpose: together with O_TMPFILE it would forbid linking the file later.
  int fd = retried([this] { return ::openat(descriptor(handle_), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); });
  if (fd < 0) {
    // EISDIR from a kernel older than O_TMPFILE, EOPNOTSUPP or EINVAL from a
    // file system without it.
    if (errno == EISDIR || errno == EOPNOTSUPP || errno == EINVAL) return OsError{EOPNOTSUPP};
    return last_os_error();
  }
  // Owned before the check below, so that giving up there closes the descriptor and the nameless
  // file goes with it.
  File file{OsHandle(fd)};
  // Without /proc the file could never be given its name.
  struct stat info;
  if (::stat(proc_path(fd).c_str(), &info) != 0) return OsError{EOPNOTSUPP};
  return file;
#else
  return OsError{EOPNOTSUPP};
#endif
}

Result<Ok, OsError> Folder::link(const File& file, const std::string& name) const {
  if (auto fault = due_fault(FaultPoint::Link)) return OsError{*fault};
  const std::string from = proc_path(descriptor(file.handle_));
  // AT_SYMLINK_FOLLOW leads through the /proc link to the open file; without it linkat would take
  // the link itself, which lies on another file system.
  if (::linkat(AT_FDCWD, from.c_str(), descriptor(handle_), name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    return last_os_error();
  }
  return Ok{};
}

Result<Ok, OsError> Folder::rename(const std::string& from, const std::string& to) const {
  if (auto fault = due_fault(FaultPoint::Rename)) return OsError{*fault};
  if (::renameat(descriptor(handle_), from.c_str(), descriptor(handle_), to.c_str()) != 0) return last_os_error();
  return Ok{};
}

Result<Ok, OsError> Folder::remove(const std::string& name) const {
  // Flags of 0 make unlinkat refuse a folder, which only AT_REMOVEDIR would take away.
  if (::unlinkat(descriptor(handle_), name.c_str(), 0) != 0) return last_os_error();
  return Ok{};
}

Result<Ok, OsError> Folder::sync() const {
  if (auto fault = due_fault(FaultPoint::SyncFolder)) return OsError{*fault};
  if (::fsync(descriptor(handle_)) != 0) return last_os_error();
  return Ok{};
}

bool is_in_use(OsError error) { return error.code == EWOULDBLOCK; }

}  // namespace platform
