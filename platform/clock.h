#pragma once

namespace platform {

// A moment of the system clock in UTC, whole seconds.
struct UtcTime {
  int year;
  int month;   // 1..12
  int day;     // 1..31
  int hour;    // 0..23
  int minute;  // 0..59
  int second;  // 0..60
};

UtcTime utc_now();

}  // namespace platform
