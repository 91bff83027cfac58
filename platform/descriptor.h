#pragma once

#include "platform/os_handle.h"

namespace platform {

// The POSIX side's view of a handle: the descriptor it holds.
inline int descriptor(const OsHandle& handle) { return static_cast<int>(handle.raw()); }

}  // namespace platform
