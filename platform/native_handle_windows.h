#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/os_handle.h"

namespace platform {

// The Windows side's view of a handle: the HANDLE it holds, and a handle that
// takes a HANDLE over.
inline HANDLE native(const OsHandle& handle) { return reinterpret_cast<HANDLE>(handle.raw()); }
inline OsHandle owning(HANDLE handle) { return OsHandle(reinterpret_cast<std::intptr_t>(handle)); }

}  // namespace platform
