#include <windows.h>

#include "platform/large_memory.h"

namespace platform {

// Windows gives large pages only to accounts with the right to lock memory;
// the block comes in ordinary pages.
void* allocate_large(std::size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void free_large(void* block, std::size_t) {
  // Fails only for a block that allocate_large did not give.
  (void)VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace platform
