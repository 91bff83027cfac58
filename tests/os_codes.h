#pragma once

// The error codes that the tests make the platform's file functions fail with,
// or expect from real failures: errno values on POSIX, GetLastError codes on
// Windows, where an errno value would read as an unrelated Windows message.
#ifdef _WIN32
namespace os_codes {
constexpr int kNoSuchFile = 2;      // ERROR_FILE_NOT_FOUND
constexpr int kNoSuchFolder = 3;    // ERROR_PATH_NOT_FOUND
constexpr int kAccessDenied = 5;    // ERROR_ACCESS_DENIED
constexpr int kIsAFolder = 5;       // ERROR_ACCESS_DENIED: a folder cannot be replaced by a file
constexpr int kReadOnly = 19;       // ERROR_WRITE_PROTECT
constexpr int kIoError = 23;        // ERROR_CRC
constexpr int kUnsupported = 50;    // ERROR_NOT_SUPPORTED
constexpr int kExists = 80;         // ERROR_FILE_EXISTS
constexpr int kNoSpace = 112;       // ERROR_DISK_FULL
constexpr int kNotAFolder = 267;    // ERROR_DIRECTORY
constexpr int kQuota = 1295;        // ERROR_DISK_QUOTA_EXCEEDED
}  // namespace os_codes
#else
#include <cerrno>
namespace os_codes {
constexpr int kNoSuchFile = ENOENT;
constexpr int kNoSuchFolder = ENOENT;
constexpr int kAccessDenied = EACCES;
constexpr int kIsAFolder = EISDIR;
constexpr int kReadOnly = EROFS;
constexpr int kIoError = EIO;
constexpr int kUnsupported = EOPNOTSUPP;
constexpr int kExists = EEXIST;
constexpr int kNoSpace = ENOSPC;
constexpr int kNotAFolder = ENOTDIR;
constexpr int kQuota = EDQUOT;
}  // namespace os_codes
#endif
