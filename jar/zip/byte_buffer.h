#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/large_memory.h"

namespace jar {

// The allocator of the buffers that hold archives and entry contents. It does
// two things std::allocator does not:
// - its value-less construct leaves the byte unset, so resize() only makes
//   room. The writer makes room for a whole entry's Deflate data and the
//   compressor fills it at once; zeroing it first would cost a pass over
//   memory, and for fresh pages their faults, for nothing;
// - blocks of 32 MiB and more come from platform::allocate_large, in huge
//   pages where the system has them. malloc hands out blocks that large
//   straight from the system anyway, so nothing of its reuse is lost.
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
    if (n * sizeof(T) < kLargeBytes) return std::allocator<T>::allocate(n);
    void* block = platform::allocate_large(n * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n * sizeof(T) < kLargeBytes) {
      std::allocator<T>::deallocate(p, n);
    } else {
      platform::free_large(p, n * sizeof(T));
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
