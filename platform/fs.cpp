#include "platform/fs.h"

#include <cerrno>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fault_injection.h"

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

std::optional<FileId> file_id(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

Result<std::vector<std::string>, OsError> list_dir(const std::string& path) {
  // A deleter type rather than &::closedir: the sanitizer builds keep closedir's
  // nonnull attribute on its type, which a template argument cannot carry.
  struct CloseDir {
    void operator()(DIR* d) const { ::closedir(d); }
  };
  std::unique_ptr<DIR, CloseDir> dir(::opendir(path.c_str()));
  if (!dir) return last_os_error();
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

Result<Ok, OsError> remove_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return last_os_error();
  return Ok{};
}

Result<Ok, OsError> create_dirs(const std::string& path) {
  if (path.empty()) return Ok{};
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return Ok{};
    return OsError{EEXIST};
  }
  std::size_t slash = path.find_last_of('/', path.size() - 2);
  if (slash != std::string::npos && slash > 0) {
    Result<Ok, OsError> parent = create_dirs(path.substr(0, slash));
    if (!parent) return parent.error();
  }
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return last_os_error();
  return Ok{};
}

Result<Ok, OsError> rename_file(const std::string& from, const std::string& to) {
  if (auto fault = due_fault(FaultPoint::Rename)) return OsError{*fault};
  if (::rename(from.c_str(), to.c_str()) != 0) return last_os_error();
  return Ok{};
}

std::string folder_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace platform
