#pragma once

#include <cstdint>

namespace jar {

// What copy 1 of a batch held, built alone: what every copy will cost.
struct FirstCopy {
  std::uint64_t source_bytes = 0;   // the source file's size
  std::uint64_t archive_bytes = 0;  // its archive
  std::uint64_t largest_entry = 0;  // its largest entry, decoded
  // The most its build held at once beside the archive: the largest entry's
  // contents with its compressed bytes, the decoders' state, and the records
  // of its entries and manifest lines.
  std::uint64_t working_bytes = 0;
};

// Beyond this many builders the memory grows faster than the speed.
constexpr unsigned kMostBuilders = 4;
// The most the entries made aside hold at once. A few entries ahead keep a
// helping thread busy; and as the memory a thread frees stays with it for its
// next allocations, every helping thread may keep about this much besides,
// which the 16 MiB beyond one copy must cover too.
constexpr std::uint64_t kMostAside = std::uint64_t{2} << 20;

// How the copies after the first share the memory of a batch.
struct CopyBudget {
  // Copies that may be in memory at once: built or being built, waiting
  // their turn, being written out, or an archive kept for reuse.
  std::uint64_t slots = 1;
  // Builder threads that build whole copies ahead of the writing thread.
  unsigned builders = 0;
  // What entries made aside may hold beside the copies.
  std::uint64_t aside_bytes = 0;
};

// The memory a batch may hold is the memory one copy at a time needs: the
// source's size, its largest entry decoded, one archive, and 16 MiB. Each
// copy in memory costs its archive, what its build held beside it and a
// little more; the budget divided by that is the slots. With room for a
// second copy, builders (at most `most_builders`, at most four, fewer than
// the slots) build ahead, each at most two copies ahead. What the slots leave
// of the budget, at most 2 MiB, is for entries made aside.
CopyBudget copy_budget(const FirstCopy& first, std::uint64_t count, unsigned most_builders);

}  // namespace jar
