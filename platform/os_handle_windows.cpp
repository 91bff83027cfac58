/*
 * Closes the HANDLE kept in raw_, emptying raw_ first so that the destructor cannot close it again
 * after a failure.
 */
#include <windows.h>

#include "platform/os_handle.h"

namespace platform {

Result<Ok, OsError> OsHandle::close() {
  if (!held()) return OsError{ERROR_INVALID_HANDLE};
  HANDLE handle = reinterpret_cast<HANDLE>(std::exchange(raw_, kNone));
  if (!CloseHandle(handle)) return last_os_error();
  return Ok{};
}

void OsHandle::drop() {
  if (held()) (void)CloseHandle(reinterpret_cast<HANDLE>(std::exchange(raw_, kNone)));
}

}  // namespace platform
