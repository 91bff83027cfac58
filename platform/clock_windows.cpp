#include "platform/clock.h"

#include <ctime>

namespace platform {

UtcTime utc_now() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_s(&parts, &now);
  return UtcTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                 parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

}  // namespace platform
