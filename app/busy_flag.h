#pragma once

#include <mutex>

namespace app {

// True while a batch of the window runs: a press then does nothing.
// WindowLauncher::start sets it as it starts a batch; the batch's closing step
// clears it first, before the button is given back, also when no worker could
// start. Each holder takes the lock for one read or one write.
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

}  // namespace app
