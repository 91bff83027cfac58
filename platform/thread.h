#pragma once

namespace platform {

// Gives up the rest of the running thread's time slice.
void yield_thread();

}  // namespace platform
