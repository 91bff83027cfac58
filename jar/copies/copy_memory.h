#pragma once

#include <cstdint>

namespace jar {

// What copy 1 of a batch held, as its build measured it: what the whole
// batch costs, as every later copy is assembled from it.
struct FirstCopy {
  // The source file's size: at most what opening it reads of its directory
  // at once, and what its largest entry's compressed bytes take.
  std::uint64_t source_bytes = 0;
  std::uint64_t largest_entry = 0;  // its largest entry, decoded
  std::uint64_t archive_bytes = 0;  // its archive, kept for the copies after it
  // What each later copy writes of its own: the archive less the data of the
  // entries every copy shares (headers, the manifest, the directory).
  std::uint64_t own_bytes = 0;
  std::uint64_t manifest_bytes = 0;  // its manifest rewritten
  // The records of the source's entries and of the archive's, held all along.
  std::uint64_t record_bytes = 0;
  // With --label, the old labels the batch holds all along (MidletLabels).
  std::uint64_t labels_bytes = 0;
};

// The most a batch holds, whatever the source's shape: the source's size,
// its largest entry decoded, its manifest rewritten, copy 1's archive, one
// later copy's own bytes, the records of copy 1's entries and as much again
// for a later copy's, 16 MiB, and with --label the old labels.
std::uint64_t batch_memory_bound(const FirstCopy& first);

}  // namespace jar
