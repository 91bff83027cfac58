#pragma once

#include <ctime>

namespace jar {

// A moment in UTC, whole seconds, as an archive's entries record it.
struct UtcTime {
  int year;
  int month;   // 1..12
  int day;     // 1..31
  int hour;    // 0..23
  int minute;  // 0..59
  int second;  // 0..60
};

// A moment broken down as std::gmtime does it.
inline UtcTime utc_time_of(const std::tm& parts) {
  return UtcTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

}  // namespace jar
