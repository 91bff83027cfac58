#pragma once

#include "platform/os_error.h"
#include "zip/error.h"

namespace jar {

// The error for a failed call of the platform: every OS error becomes a
// jar::Error here, with the OS's text for it.
Error os_failure(platform::OsError error);

}  // namespace jar
