/*
 * Holds the program's large-block functions; the release store pairs with the acquire load, so
 * whoever sees the pointer also sees the filled struct.
 */
#include "zip/byte_buffer.h"

#include <atomic>

namespace jar {
namespace {

LargeMemory supplied;
std::atomic<const LargeMemory*> large_memory{nullptr};

}  // namespace

void supply_large_memory(LargeMemory memory) {
  supplied = memory;
  large_memory.store(&supplied, std::memory_order_release);
}

const LargeMemory* supplied_large_memory() { return large_memory.load(std::memory_order_acquire); }

}  // namespace jar
