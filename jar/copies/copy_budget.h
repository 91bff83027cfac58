#pragma once

#include <cstdint>

namespace jar {

// What copy 1 of a batch held, built alone: what every copy will cost.
struct FirstCopy {
  std::uint64_t source_bytes = 0;   // the source file's size
  std::uint64_t archive_bytes = 0;  // its archive
  std::uint64_t largest_entry = 0;  // its largest entry, decoded
  // The most its build held at once beside the archive: the largest entry's
  // contents with its compressed bytes (with the manifest's copy, for the
  // manifest), the decoders' state, and the records of its entries.
  std::uint64_t working_bytes = 0;
  std::uint64_t manifest_bytes = 0;  // its manifest rewritten
  // The records of the source's entries and of the archive's, which its build
  // held all along (part of working_bytes).
  std::uint64_t record_bytes = 0;
  // With --label, the old labels the batch holds all along (MidletLabels).
  std::uint64_t labels_bytes = 0;
};

// The most a batch holds, whatever the source's shape: the source's size, its
// largest entry decoded, its manifest rewritten, one archive, the records of
// one copy's entries, 16 MiB, and with --label the old labels. The copies
// built ahead share what the labels leave of it.
std::uint64_t batch_memory_bound(const FirstCopy& first);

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

// The memory a batch may hold is the memory one copy at a time needs:
// batch_memory_bound, less the labels, which all copies share, and less
// 2 MiB kept free for what no copy's cost counts. Each
// copy in memory costs its archive, what its build held beside it and a
// little more; the budget divided by that is the slots. With room for a
// second copy, builders (at most `most_builders`, at most four, fewer than
// the slots) build ahead, each at most two copies ahead. What the slots leave
// of the budget, at most 2 MiB, is for entries made aside.
CopyBudget copy_budget(const FirstCopy& first, std::uint64_t count, unsigned most_builders);

}  // namespace jar
