#include <windows.h>

#include <bit>
#include <thread>

#include "platform/thread.h"

namespace platform {

void yield_thread() { std::this_thread::yield(); }

unsigned usable_cores() {
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) && process_mask != 0)
    return static_cast<unsigned>(std::popcount(process_mask));
  const unsigned known = std::thread::hardware_concurrency();
  return known > 0 ? known : 1;
}

}  // namespace platform
