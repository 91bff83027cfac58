#pragma once

// The faulty file operations of the tests: a seam installed in front of the
// platform's file functions, which makes a chosen operation fail from its nth
// call on with a chosen OS error code.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/fault_seam.h"

namespace injected_faults {

class FaultyFiles final : public platform::FaultSeam {
 public:
  void arm(platform::FaultPoint point, std::uint64_t nth, std::int32_t code) {
    std::lock_guard<std::mutex> lock(lock_);
    faults_[static_cast<std::size_t>(point)] = Fault{true, nth > 0 ? nth - 1 : 0, code};
  }

  void clear() {
    std::lock_guard<std::mutex> lock(lock_);
    faults_.fill(Fault{});
  }

  std::optional<std::int32_t> due(platform::FaultPoint point) override {
    std::lock_guard<std::mutex> lock(lock_);
    Fault& fault = faults_[static_cast<std::size_t>(point)];
    if (!fault.armed) return std::nullopt;
    if (fault.passes > 0) {
      --fault.passes;
      return std::nullopt;
    }
    return fault.code;
  }

 private:
  struct Fault {
    bool armed = false;
    std::uint64_t passes = 0;  // calls still let through
    std::int32_t code = 0;
  };
  static constexpr std::size_t kPoints = static_cast<std::size_t>(platform::FaultPoint::SyncFolder) + 1;

  std::mutex lock_;
  std::array<Fault, kPoints> faults_{};
};

// One for the whole test program, never destroyed: a helper thread may still
// ask it after the test that armed it has cleared it.
inline FaultyFiles& faulty_files() {
  static FaultyFiles* files = new FaultyFiles;
  return *files;
}

// From the nth call of the operation on (n = 1 is the next call), every call
// fails with the OS error code until clear_faults(). Any thread may arm and
// clear; the count is shared by all threads.
inline void inject_fault(platform::FaultPoint point, std::uint64_t nth, std::int32_t code) {
  faulty_files().arm(point, nth, code);
  platform::install_fault_seam(&faulty_files());
}

// Every fault disarmed, and the file operations back to the system alone.
inline void clear_faults() {
  platform::install_fault_seam(nullptr);
  faulty_files().clear();
}

}  // namespace injected_faults
