/*
 * Yields through the standard library, with no direct Windows call.
 */
#include <thread>

#include "platform/thread.h"

namespace platform {

void yield_thread() { std::this_thread::yield(); }

}  // namespace platform
