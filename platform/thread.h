#pragma once

namespace platform {

// Gives up the rest of the running thread's time slice.
void yield_thread();

// How many processors this process may run on: its affinity mask, which
// `taskset` narrows, not just how many the machine has. At least 1.
unsigned usable_cores();

}  // namespace platform
