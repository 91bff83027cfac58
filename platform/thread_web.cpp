#include "platform/thread.h"

#include <thread>

namespace platform {

void yield_thread() { std::this_thread::yield(); }

// A page opened from a file gets no second thread.
unsigned usable_cores() { return 1; }

}  // namespace platform
