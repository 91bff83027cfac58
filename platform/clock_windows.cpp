/*
 * Splits time() with gmtime_s, whose Windows form takes the result first.
 */
#include "platform/clock.h"

#include <ctime>

namespace platform {

std::tm utc_now() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_s(&parts, &now);
  return parts;
}

}  // namespace platform
