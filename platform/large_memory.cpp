#include "platform/large_memory.h"

#include <sys/mman.h>

namespace platform {

void* allocate_large(std::size_t bytes) {
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
  // Only advice: without huge pages the block still works, in small pages.
  (void)madvise(block, bytes, MADV_HUGEPAGE);
#endif
  return block;
}

void free_large(void* block, std::size_t bytes) {
  // Fails only for a block that allocate_large did not give.
  (void)munmap(block, bytes);
}

}  // namespace platform
