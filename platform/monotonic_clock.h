#pragma once

namespace platform {

// Seconds on a clock that only moves forward, from an arbitrary start; for
// measuring how long something takes, not for telling the time.
double monotonic_seconds();

}  // namespace platform
