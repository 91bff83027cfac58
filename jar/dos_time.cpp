/*
 * Packs a UTC moment into two 16-bit fields by multiplying instead of shifting.
 */
#include "jar/dos_time.h"

namespace jar {

DosDateTime dos_date_time(const platform::UtcTime& utc) {
  // 0x0021 is day 1 plus month 1 * 32.
  if (utc.year < 1980 || utc.year > 2107) return DosDateTime{0x0000, 0x0021};
  return DosDateTime{
      static_cast<std::uint16_t>(utc.second / 2 + utc.minute * 32 + utc.hour * 2048),
      static_cast<std::uint16_t>(utc.day + utc.month * 32 + (utc.year - 1980) * 512)};
}

}  // namespace jar
