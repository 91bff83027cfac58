#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os_error.h"
#include "result/result.h"

namespace platform {

// The process's current working folder.
Result<std::string, OsError> current_dir();

// Joins a folder and a name by the platform's rules: a separator goes between
// them unless the folder already ends in one (or is a bare drive on Windows);
// an empty folder gives the bare name; an absolute name stands for itself.
// On Windows "/" and "\" are both separators and "\" is the one put in; a
// name with a drive or share ("C:x", "\\server\share\x") stands for itself,
// and a name from the root ("\x") keeps only the folder's drive or share.
std::string join_path(const std::string& folder, const std::string& name);

// The final component of a path; empty when the path ends in a separator.
// On Windows the component after the last "/" or "\", or after a bare drive.
std::string file_name_of(const std::string& path);

// Whether anything exists at the path (links followed).
bool exists(const std::string& path);
// Whether the path names a regular file (links followed).
bool is_regular_file(const std::string& path);

// Identity of a file, so two names of one file compare equal.
struct FileId {
  std::uint64_t device;  // on Windows the volume serial number
  std::uint64_t inode;   // on Windows the file index
  bool operator==(const FileId&) const = default;
};
// The identity of what the path names, links followed.
Result<FileId, OsError> file_id(const std::string& path);

// A file's identity and change stamp: a file that keeps all of them is taken
// to hold the same bytes. On Windows the times are the last write and the
// last change, in 100 ns steps.
struct FileStamp {
  FileId id;
  std::uint64_t size;
  std::int64_t modified_ns;
  std::int64_t changed_ns;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of what the path names, links followed.
Result<FileStamp, OsError> file_stamp(const std::string& path);

// Names of the folder's direct entries, without "." and "..", in the order the
// file system gives them.
Result<std::vector<std::string>, OsError> list_dir(const std::string& path);

Result<Ok, OsError> remove_file(const std::string& path);
// Creates the folder and every missing parent; an existing folder is fine.
// Whatever else stands on the path is the error, component by component: a
// file gives ENOTDIR (ERROR_DIRECTORY on Windows), a link to nothing ENOENT
// (nothing is created through it), a loop of links ELOOP.
Result<Ok, OsError> create_dirs(const std::string& path);

// What a name stands for itself: a final symbolic link is the link, not what
// it points to. On Windows every reparse point (a symbolic link, a junction)
// counts as a link.
enum class EntryKind { RegularFile, Folder, SymbolicLink, Other };
struct EntryStatus {
  EntryKind kind;
  FileId id;
};
Result<EntryStatus, OsError> entry_status(const std::string& path);


}  // namespace platform
