#pragma once

#include <cstdint>
#include <string>

namespace platform {

// An operating system error code (errno on POSIX, GetLastError on Windows).
struct OsError {
  std::int32_t code;
};

// The code of the last failed call on this thread.
OsError last_os_error();

// Whether the error says that something of that name exists already.
bool is_already_exists(OsError error);
// Whether the error says that the file system cannot do what was asked at all
// (as File::create_unnamed fails where files cannot be made without a name).
bool is_unsupported(OsError error);
// Whether the error says that the reader at the other end of a pipe has gone.
bool is_broken_pipe(OsError error);

// The full display text of a system error: the system's own message for the
// code followed by " (os error N)", or the fallback forms when no message exists.
std::string os_error_text(std::int32_t code);

}  // namespace platform
