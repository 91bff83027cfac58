#pragma once

#include <ctime>

namespace platform {

// The system clock now, in UTC, broken down to whole seconds.
std::tm utc_now();

}  // namespace platform
