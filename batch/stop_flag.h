#pragma once

#include <atomic>
#include <memory>

namespace batch {

// Asked for when the program closes: a batch that sees it stops at its next
// entry or copy boundary. Copies share one flag, so that the front end keeps
// one and every batch it started holds another. Safe from any thread.
class StopFlag {
 public:
  void request_stop() const { flag_->store(true); }
  bool stop_requested() const { return flag_->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace batch
