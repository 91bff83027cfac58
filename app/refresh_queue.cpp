/*
 * Keeps a count of pending notifications in a block that both ends own jointly, so a producer that
 * outlives the consumer still finds a valid mutex to lock.
 */
#include "app/refresh_queue.h"

namespace app {

std::pair<RefreshQueue::Producer, RefreshQueue::Consumer> RefreshQueue::create(
    std::function<void()> wake) {
  auto shared = std::make_shared<Shared>();
  shared->wake = std::move(wake);
  return {Producer(shared), Consumer(shared)};
}

bool RefreshQueue::Producer::post() const {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (!shared_->consumer_alive) return false;
    ++shared_->pending;
  }
  // Outside the lock: the wake-up may take the toolkit's own locks.
  if (shared_->wake) shared_->wake();
  return true;
}

RefreshQueue::Consumer::~Consumer() {
  // A moved-from consumer holds no block and must not close the queue its successor now reads.
  if (!shared_) return;
  std::lock_guard<std::mutex> lock(shared_->mutex);
  // From here on post returns false before it reaches wake.
  shared_->consumer_alive = false;
  shared_->pending = 0;
}

bool RefreshQueue::Consumer::take() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  if (shared_->pending == 0) return false;
  --shared_->pending;
  return true;
}

}  // namespace app
