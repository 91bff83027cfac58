/*
 * Splits time() with gmtime_r, which fills the caller's own struct.
 */
#include "platform/clock.h"

#include <ctime>

namespace platform {

std::tm utc_now() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  return parts;
}

}  // namespace platform
