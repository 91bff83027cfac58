#include "copies/copy_budget.h"

#include <algorithm>

namespace jar {
namespace {

// The memory the copies built ahead may hold beyond one copy's own.
constexpr std::uint64_t kBudgetBeyondOneCopy = std::uint64_t{16} << 20;
// What building a copy holds beside its archive and what it measured: the
// compressor's tables (about 1 MiB), the reader's tail, a thread's stack in
// use.
constexpr std::uint64_t kCopyOverhead = std::uint64_t{2} << 20;

// What the batch holds beside its copies that no copy's cost counts: the
// threads' stacks, the heap's own keeping of what was freed. Measured, a batch
// whose copies filled the whole budget went over the bound by a few hundred
// KiB now and then; the copies and what is made aside leave this much free.
constexpr std::uint64_t kBatchReserve = std::uint64_t{2} << 20;

}  // namespace

std::uint64_t batch_memory_bound(const FirstCopy& first) {
  return first.source_bytes + first.largest_entry + first.manifest_bytes + first.archive_bytes +
         first.record_bytes + kBudgetBeyondOneCopy + first.labels_bytes;
}

CopyBudget copy_budget(const FirstCopy& first, std::uint64_t count, unsigned most_builders) {
  const std::uint64_t per_copy = first.archive_bytes + first.working_bytes + kCopyOverhead;
  const std::uint64_t bound = batch_memory_bound(first) - first.labels_bytes;
  // The bound holds 16 MiB at least, more than the reserve.
  const std::uint64_t budget = bound - kBatchReserve;
  const std::uint64_t fit = budget / per_copy;
  CopyBudget plan;
  // With room for a second copy, builders build copies ahead. On one core a
  // builder still pays: it builds while the writing thread waits for the disk.
  if (fit >= 2 && count >= 2) {
    plan.builders = static_cast<unsigned>(std::min<std::uint64_t>({most_builders, kMostBuilders, fit - 1}));
    // Each builder at most two copies ahead, as a copy's build and its
    // writing out take about as long; one slot for the copy written out.
    if (plan.builders > 0) plan.slots = std::min<std::uint64_t>(fit, 2 * std::uint64_t{plan.builders} + 1);
  }
  const std::uint64_t held = plan.slots * per_copy;
  plan.aside_bytes = held < budget ? std::min(kMostAside, budget - held) : 0;
  return plan;
}

}  // namespace jar
