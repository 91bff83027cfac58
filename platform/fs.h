#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/os_error.h"
#include "platform/result.h"

namespace platform {

// The process's current working folder.
Result<std::string, OsError> current_dir();

// Joins a folder and a name by the platform's rules: a separator goes between
// them unless the folder already ends in one (or is a bare drive on Windows);
// an empty folder gives the bare name; an absolute name stands for itself.
std::string join_path(const std::string& folder, const std::string& name);

// The final component of a path; empty when the path ends in a separator.
std::string file_name_of(const std::string& path);

// Whether anything exists at the path (links followed).
bool exists(const std::string& path);
// Whether the path names a regular file (links followed).
bool is_regular_file(const std::string& path);

// Identity of a file, so two names of one file compare equal.
struct FileId {
  std::uint64_t device;
  std::uint64_t inode;
  bool operator==(const FileId&) const = default;
};
std::optional<FileId> file_id(const std::string& path);

// Names of the folder's direct entries, without "." and "..", in the order the
// file system gives them.
Result<std::vector<std::string>, OsError> list_dir(const std::string& path);

Result<Ok, OsError> remove_file(const std::string& path);
// Creates the folder and every missing parent; an existing folder is fine.
Result<Ok, OsError> create_dirs(const std::string& path);
// Moves a file over another name in the same folder, replacing what was there.
Result<Ok, OsError> rename_file(const std::string& from, const std::string& to);

// The folder part of a path, without its final separator: "out/a/game-1.jar"
// gives "out/a", "/game-1.jar" gives "/", a bare name gives ".".
std::string folder_of(const std::string& path);

}  // namespace platform
