#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace app {

// A first-in-first-out queue of notifications that carry no data: "the status
// text may have changed". Any number of producers post; one consumer takes.
// Posting never blocks; a post made after the consumer is gone is dropped.
class RefreshQueue {
 public:
  class Producer;
  class Consumer;

  // A new queue and its one consumer, plus a first producer. `wake` runs on
  // the posting thread after every delivered post, so the consumer's thread
  // can sleep until there is something to take.
  static std::pair<Producer, Consumer> create(std::function<void()> wake = {});

 private:
  struct Shared {
    std::mutex mutex;
    std::size_t pending = 0;
    bool consumer_alive = true;
    std::function<void()> wake;
  };
};

class RefreshQueue::Producer {
 public:
  // Adds one notification; false when the consumer is gone and it was dropped.
  bool post() const;

 private:
  friend class RefreshQueue;
  explicit Producer(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::shared_ptr<Shared> shared_;
};

class RefreshQueue::Consumer {
 public:
  Consumer(Consumer&&) noexcept = default;
  Consumer& operator=(Consumer&&) noexcept = default;
  Consumer(const Consumer&) = delete;
  Consumer& operator=(const Consumer&) = delete;
  ~Consumer();

  // Takes one notification without waiting; false when none is waiting.
  bool take();

 private:
  friend class RefreshQueue;
  explicit Consumer(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::shared_ptr<Shared> shared_;
};

}  // namespace app
