#include "platform/os_error.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace platform {
namespace {

// strerror_r has two forms: GNU's returns the text, maybe a static one; the
// POSIX one (musl's, WebAssembly's) fills the buffer and returns 0.
[[maybe_unused]] const char* error_message(const char* text, const char*) { return text; }
[[maybe_unused]] const char* error_message(int failed, const char* buffer) {
  return failed == 0 ? buffer : "Unknown error";
}

}  // namespace

OsError last_os_error() { return OsError{errno}; }

bool is_already_exists(OsError error) { return error.code == EEXIST; }

bool is_unsupported(OsError error) { return error.code == EOPNOTSUPP; }

bool is_broken_pipe(OsError error) { return error.code == EPIPE; }

std::string os_error_text(std::int32_t code) {
  char buffer[256];
  const char* message = error_message(strerror_r(code, buffer, sizeof buffer), buffer);
  return std::string(message) + " (os error " + std::to_string(code) + ")";
}

}  // namespace platform
