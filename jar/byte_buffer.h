#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace jar {

// An allocator whose value-less construct leaves the byte unset, so that
// resize() only makes room. The writer makes room for a whole entry's Deflate
// data and the compressor fills it at once; zeroing it first would cost a pass
// over memory, and for fresh pages their faults, for nothing.
template <class T>
struct NoInitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = NoInitAllocator<U>;
  };

  NoInitAllocator() = default;
  template <class U>
  NoInitAllocator(const NoInitAllocator<U>&) noexcept {}

  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// The archive buffer and the Deflate data of one entry.
using ByteBuffer = std::vector<std::uint8_t, NoInitAllocator<std::uint8_t>>;

}  // namespace jar
