#pragma once

#include <mutex>

namespace batch {

// True while a batch runs. BatchLauncher::start sets it as it starts a
// worker; the worker clears it as its first closing step, or the launcher when
// no worker could start. Each holder takes the lock for one read or one write.
class BusyFlag {
 public:
  bool get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return busy_;
  }
  void set(bool busy) {
    std::lock_guard<std::mutex> lock(mutex_);
    busy_ = busy;
  }

 private:
  mutable std::mutex mutex_;
  bool busy_ = false;
};

}  // namespace batch
