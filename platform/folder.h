#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/fs.h"
#include "platform/os_error.h"
#include "platform/os_handle.h"
#include "result/result.h"

namespace platform {

// An open folder that a batch works in, whatever later becomes of the path
// that led to it: every name below is one entry directly inside it (no
// separators), and every create, link, rename and delete goes relative to the
// open folder (openat, linkat, renameat, unlinkat). On Windows, which has no
// such calls, the handle is opened so that nobody can rename or delete the
// folder while it is held, and the calls go by its path.
class Folder {
 public:
  // Opens the folder at the path (an empty path is the current folder).
  static Result<Folder, OsError> open(const std::string& path);

  // Takes the exclusive lock that keeps a second batch out, whatever path it
  // takes to the folder, without waiting; is_in_use tells a lock held by
  // another handle from the other failures. On POSIX flock on the open
  // folder; on Windows, which locks no folders, a named object of the session
  // named after the folder's volume serial number and file index. The lock
  // goes with the handle, also when the process dies.
  Result<Ok, OsError> lock();

  // Names of the folder's entries, without "." and "..".
  Result<std::vector<std::string>, OsError> list() const;
  // What the name stands for itself (a final link is the link).
  Result<EntryStatus, OsError> entry_status(const std::string& name) const;
  // Whether the folder's file system takes an entry name this long (in bytes
  // on POSIX, in UTF-16 units on Windows).
  Result<bool, OsError> name_fits(const std::string& name) const;

  // As File::open_read, for an entry of the folder.
  Result<File, OsError> open_read(const std::string& name) const;
  // Creates a new entry that must not exist yet, for writing.
  Result<File, OsError> create_new(const std::string& name) const;
  // Creates a file in the folder that has no name: closed before link() gives
  // it one, it is gone with everything written to it. Where the file system
  // cannot make such a file, and always on Windows, fails with an error that
  // is_unsupported() recognises.
  Result<File, OsError> create_unnamed() const;
  // Gives a file of create_unnamed the name; fails with an error that
  // is_already_exists() recognises when the name is taken.
  Result<Ok, OsError> link(const File& file, const std::string& name) const;
  // Moves an entry over another name, replacing what was there.
  Result<Ok, OsError> rename(const std::string& from, const std::string& to) const;
  // Deletes a file (never a folder).
  Result<Ok, OsError> remove(const std::string& name) const;
  // Flushes the folder's own entries to the device: the names given, changed
  // and taken away so far outlive a power loss.
  Result<Ok, OsError> sync() const;

 private:
  Folder(OsHandle handle, std::string path) : handle_(std::move(handle)), path_(std::move(path)) {}
  // The Windows side's path of an entry, for the calls that go by path.
  std::string at(const std::string& name) const;
  // On Windows without FILE_SHARE_DELETE.
  OsHandle handle_;
  // Where the system locks no folders (Windows): the named object's handle,
  // held once locked. The POSIX lock goes with handle_ itself.
  OsHandle lock_;
  // The path the folder was opened by; the Windows side's calls go by it.
  std::string path_;
};

bool is_in_use(OsError error);

}  // namespace platform
