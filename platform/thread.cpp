/*
 * Yields through the standard library, with no platform call of its own.
 */
#include "platform/thread.h"

#include <thread>

namespace platform {

void yield_thread() { std::this_thread::yield(); }

}  // namespace platform
