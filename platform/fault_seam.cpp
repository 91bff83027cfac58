/*
 * Keeps one process-wide seam pointer; the release store pairs with the acquire load, so a thread
 * seeing a seam sees it fully set up.
 */
#include "platform/fault_seam.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<FaultSeam*> installed{nullptr};

}  // namespace

void install_fault_seam(FaultSeam* seam) { installed.store(seam, std::memory_order_release); }

std::optional<std::int32_t> due_fault(FaultPoint point) {
  FaultSeam* seam = installed.load(std::memory_order_acquire);
  if (seam == nullptr) return std::nullopt;
  return seam->due(point);
}

}  // namespace platform
