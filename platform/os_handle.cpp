#include "platform/os_handle.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

Result<Ok, OsError> OsHandle::close() {
  if (!held()) return OsError{EBADF};
  const int fd = static_cast<int>(std::exchange(raw_, kNone));
  // A failed close still releases the descriptor; retrying it would be wrong.
  if (::close(fd) != 0 && errno != EINTR) return last_os_error();
  return Ok{};
}

void OsHandle::drop() {
  if (held()) (void)::close(static_cast<int>(std::exchange(raw_, kNone)));
}

}  // namespace platform
