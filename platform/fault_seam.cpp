#include "platform/fault_injection.h"

#include <array>
#include <atomic>
#include <mutex>

namespace platform {
namespace {

struct Fault {
  bool armed = false;
  std::uint64_t passes = 0;  // calls still let through
  std::int32_t code = 0;
};

constexpr std::size_t kPoints = static_cast<std::size_t>(FaultPoint::Link) + 1;

std::atomic<bool> any_armed{false};
std::mutex faults_lock;
std::array<Fault, kPoints> faults;

}  // namespace

void inject_fault(FaultPoint point, std::uint64_t nth, std::int32_t code) {
  std::lock_guard<std::mutex> lock(faults_lock);
  faults[static_cast<std::size_t>(point)] = Fault{true, nth > 0 ? nth - 1 : 0, code};
  any_armed.store(true, std::memory_order_release);
}

void clear_faults() {
  std::lock_guard<std::mutex> lock(faults_lock);
  faults.fill(Fault{});
  any_armed.store(false, std::memory_order_release);
}

std::optional<std::int32_t> due_fault(FaultPoint point) {
  if (!any_armed.load(std::memory_order_acquire)) return std::nullopt;
  std::lock_guard<std::mutex> lock(faults_lock);
  Fault& fault = faults[static_cast<std::size_t>(point)];
  if (!fault.armed) return std::nullopt;
  if (fault.passes > 0) {
    --fault.passes;
    return std::nullopt;
  }
  return fault.code;
}

}  // namespace platform
