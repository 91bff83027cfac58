#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace jar {

// A moment as the ZIP headers store it: two-second steps, years 1980..2107.
struct DosDateTime {
  std::uint16_t time;  // bits 0-4 second/2, 5-10 minute, 11-15 hour
  std::uint16_t date;  // bits 0-4 day, 5-8 month, 9-15 years since 1980
};

// A year outside 1980..2107 cannot be stored and becomes 1980-01-01 00:00:00.
DosDateTime dos_date_time(const platform::UtcTime& utc);

}  // namespace jar
