#include "platform/os_error.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace platform {

OsError last_os_error() { return OsError{errno}; }

bool is_already_exists(OsError error) { return error.code == EEXIST; }

bool is_unsupported(OsError error) { return error.code == EOPNOTSUPP; }

bool is_broken_pipe(OsError error) { return error.code == EPIPE; }

std::string os_error_text(std::int32_t code) {
  char buffer[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* message = strerror_r(code, buffer, sizeof buffer);
  return std::string(message) + " (os error " + std::to_string(code) + ")";
}

}  // namespace platform
