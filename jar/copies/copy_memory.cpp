#include "copies/copy_memory.h"

namespace jar {
namespace {

// What a batch holds beside what its copies measure: the compressor's
// tables (about 1 MiB), the reader's tail, the heap's own keeping, the
// program itself.
constexpr std::uint64_t kBeyondTheCopies = std::uint64_t{16} << 20;

}  // namespace

std::uint64_t batch_memory_bound(const FirstCopy& first) {
  return first.source_bytes + first.largest_entry + first.manifest_bytes + first.archive_bytes + first.own_bytes +
         2 * first.record_bytes + kBeyondTheCopies + first.labels_bytes;
}

}  // namespace jar
