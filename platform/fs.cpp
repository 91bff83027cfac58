#include "platform/fs.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folder_names.h"
#include "platform/stat_info.h"

namespace platform {

Result<std::string, OsError> current_dir() {
  std::unique_ptr<char, decltype(&::free)> path(::getcwd(nullptr, 0), &::free);
  if (!path) return last_os_error();
  return std::string(path.get());
}

std::string join_path(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (!name.empty() && name.front() == '/') return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string file_name_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

bool is_regular_file(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

namespace {

// What stands at a path that must be a folder: a folder is fine; anything
// else is "Not a directory", and nothing at all (a link to nothing included)
// is the error that stat gives.
Result<Ok, OsError> folder_stands_at(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return last_os_error();
  if (!S_ISDIR(info.st_mode)) return OsError{ENOTDIR};
  return Ok{};
}

}  // namespace

Result<FileId, OsError> file_id(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return last_os_error();
  return id_of(info);
}

Result<FileStamp, OsError> file_stamp(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return last_os_error();
  return stamp_of(info);
}

Result<std::vector<std::string>, OsError> names_in_folder(int fd) {
  // A deleter type rather than &::closedir: the sanitizer builds keep closedir's
  // nonnull attribute on its type, which a template argument cannot carry.
  struct CloseDir {
    void operator()(DIR* d) const { ::closedir(d); }
  };
  std::unique_ptr<DIR, CloseDir> dir(::fdopendir(fd));
  if (!dir) {
    const OsError error = last_os_error();
    ::close(fd);
    return error;
  }
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return last_os_error();
      break;
    }
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  return names;
}

Result<std::vector<std::string>, OsError> list_dir(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return last_os_error();
  return names_in_folder(fd);
}

Result<Ok, OsError> remove_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return last_os_error();
  return Ok{};
}

Result<Ok, OsError> create_dirs(const std::string& path) {
  if (path.empty()) return Ok{};
  Result<Ok, OsError> standing = folder_stands_at(path);
  // Only a missing folder is made; a file on the way, a loop of links or a
  // folder that cannot be searched is the answer as it is.
  if (standing || standing.error().code != ENOENT) return standing;
  std::size_t slash = path.find_last_of('/', path.size() - 2);
  if (slash != std::string::npos && slash > 0) {
    Result<Ok, OsError> parent = create_dirs(path.substr(0, slash));
    if (!parent) return parent.error();
  }
  if (::mkdir(path.c_str(), 0777) == 0) return Ok{};
  if (errno != EEXIST) return last_os_error();
  // Something has the name: a folder made meanwhile by someone else, or a
  // link to nothing, which is reported rather than followed.
  return folder_stands_at(path);
}

Result<EntryStatus, OsError> entry_status(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return last_os_error();
  return status_of(info);
}

}  // namespace platform
