#pragma once

#include <cstdint>
#include <utility>

#include "platform/os_error.h"
#include "result/result.h"

namespace platform {

// An open file or folder as the system knows it, closed when its owner lets
// go: a descriptor on POSIX, a HANDLE on Windows, either kept in an integer as
// wide as a pointer. Move-only; a moved-from handle holds nothing.
class OsHandle {
 public:
  OsHandle() = default;
  explicit OsHandle(std::intptr_t raw) : raw_(raw) {}
  OsHandle(OsHandle&& other) noexcept : raw_(std::exchange(other.raw_, kNone)) {}
  OsHandle& operator=(OsHandle&& other) noexcept {
    if (this != &other) {
      drop();
      raw_ = std::exchange(other.raw_, kNone);
    }
    return *this;
  }
  OsHandle(const OsHandle&) = delete;
  OsHandle& operator=(const OsHandle&) = delete;
  ~OsHandle() { drop(); }

  std::intptr_t raw() const { return raw_; }
  bool held() const { return raw_ != kNone; }
  // Closes at once, to hear of a failure that the close at destruction cannot
  // report. The handle holds nothing afterwards, whatever the outcome.
  Result<Ok, OsError> close();

 private:
  // No descriptor is negative, and -1 is Windows's INVALID_HANDLE_VALUE.
  static constexpr std::intptr_t kNone = -1;
  // Closes what is held; a failure has nobody left to tell.
  void drop();
  std::intptr_t raw_ = kNone;
};

}  // namespace platform
