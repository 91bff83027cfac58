/*
 * Gives the steady clock's time since its epoch as fractional seconds.
 */
#include "platform/monotonic_clock.h"

#include <chrono>

namespace platform {

double monotonic_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace platform
