/*
 * Converts stat records into FileId, EntryStatus and FileStamp, the latter two built on id_of.
 * SymbolicLink can come only from an lstat record, as stat follows links.
 */
#pragma once

#include <sys/stat.h>

#include "platform/fs.h"

namespace platform {

// What a POSIX stat record says, in the platform's own terms.
inline FileId id_of(const struct stat& info) {
  return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

inline EntryStatus status_of(const struct stat& info) {
  EntryKind kind = S_ISREG(info.st_mode)   ? EntryKind::RegularFile
                   : S_ISDIR(info.st_mode) ? EntryKind::Folder
                   : S_ISLNK(info.st_mode) ? EntryKind::SymbolicLink
                                           : EntryKind::Other;
  return EntryStatus{kind, id_of(info)};
}

// 3 s and 5 ns give 3000000005.
inline std::int64_t nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// Setting a file's modification time back still moves its change time, so the stamp differs.
inline FileStamp stamp_of(const struct stat& info) {
  return FileStamp{id_of(info), static_cast<std::uint64_t>(info.st_size), nanoseconds(info.st_mtim),
                   nanoseconds(info.st_ctim)};
}

}  // namespace platform
