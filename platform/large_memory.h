#pragma once

#include <cstddef>

namespace platform {

// Memory for buffers of many megabytes, straight from the system and backed by
// huge pages where the system gives them on request (Linux transparent huge
// pages in "madvise" mode). A 200 MB buffer then costs a hundred page faults
// instead of fifty thousand, and far fewer TLB misses while it is filled and
// read. Null when the memory cannot be had. Untouched pages cost nothing.
void* allocate_large(std::size_t bytes);
// Gives back a block from allocate_large with the same byte count.
void free_large(void* block, std::size_t bytes);

}  // namespace platform
