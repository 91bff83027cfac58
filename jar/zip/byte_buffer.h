#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace jar {

// Where the buffers' blocks of 32 MiB and more come from: the heap, unless the
// program supplies memory of its own. The desktop programs take it straight
// from the system, in huge pages (platform::allocate_large).
struct LargeMemory {
  void* (*allocate)(std::size_t bytes);  // null when it cannot be had
  void (*release)(void* block, std::size_t bytes);
};

// Supplies the large blocks from here on. Called once, first thing, before
// any buffer is made: a block goes back to where it came from.
void supply_large_memory(LargeMemory memory);
// What was supplied; null for the heap.
const LargeMemory* supplied_large_memory();

// The allocator of the buffers that hold archives and entry contents. It does
// two things std::allocator does not:
// - its value-less construct leaves the byte unset, so resize() only makes
//   room. The writer makes room for a whole entry's Deflate data and the
//   compressor fills it at once; zeroing it first would cost a pass over
//   memory, and for fresh pages their faults, for nothing;
// - blocks of 32 MiB and more come from the memory the program supplies
//   (supply_large_memory), on the desktop in huge pages where the system has
//   them. malloc hands out blocks that large straight from the system anyway,
//   so nothing of its reuse is lost.
template <class T>
struct BufferAllocator : std::allocator<T> {
  static constexpr std::size_t kLargeBytes = std::size_t{32} << 20;

  template <class U>
  struct rebind {
    using other = BufferAllocator<U>;
  };

  BufferAllocator() = default;
  template <class U>
  BufferAllocator(const BufferAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    const LargeMemory* large = supplied_large_memory();
    if (n * sizeof(T) < kLargeBytes || large == nullptr) return std::allocator<T>::allocate(n);
    void* block = large->allocate(n * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const LargeMemory* large = supplied_large_memory();
    if (n * sizeof(T) < kLargeBytes || large == nullptr) {
      std::allocator<T>::deallocate(p, n);
    } else {
      large->release(p, n * sizeof(T));
    }
  }

  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// The archive buffer, entry contents and the Deflate data of one entry.
using ByteBuffer = std::vector<std::uint8_t, BufferAllocator<std::uint8_t>>;

}  // namespace jar
