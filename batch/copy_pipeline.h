#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "jar/byte_buffer.h"
#include "jar/copy_prebuilder.h"
#include "jar/copy_tools.h"
#include "jar/error.h"

namespace batch {

// Builder threads that build the archives of whole copies ahead of the thread
// that writes them out: while that thread waits for copy k to reach the disk,
// the builders read and compress copies k+1, k+2, ... each from its own
// reading of the source. A builder starts copy j only while j is at most
// twice `builders` past the last copy taken, so the memory held stays a few
// copies' worth, and one slow copy does not hold every builder up. Copies are
// handed out in order; a copy that failed is handed out as its failure when
// its turn comes.
//
// The threads live from begin() to end(); std::mutex and
// std::condition_variable guard what they share with the taking thread.
class CopyPipeline : public jar::CopyPrebuilder {
 public:
  explicit CopyPipeline(unsigned builders);
  ~CopyPipeline() override;
  CopyPipeline(const CopyPipeline&) = delete;
  CopyPipeline& operator=(const CopyPipeline&) = delete;

  // Starts the builders. When no thread can be had, take() builds each copy
  // itself.
  void begin(std::uint64_t count, jar::BuildCopy build) override;
  jar::Result<jar::BuiltCopy> take(std::uint64_t k) override;
  void give_back(jar::ByteBuffer archive) override;
  void end() override;

 private:
  // Whether a builder may start copy next_ now; needs the lock.
  bool may_start() const;
  void builder_loop();
  // Builds copy k outside the lock and files the outcome under it.
  void build_one(std::unique_lock<std::mutex>& lock, std::uint64_t k, jar::CopyTools& tools);

  const unsigned builders_;
  jar::BuildCopy build_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t count_ = 0;
  std::uint64_t next_ = 1;   // the first copy nobody has started
  std::uint64_t taken_ = 0;  // the last copy handed out
  std::map<std::uint64_t, jar::Result<jar::BuiltCopy>> built_;
  std::vector<jar::ByteBuffer> spare_;  // archives handed back, for the next copies
  bool failed_ = false;                 // a copy failed or stopped: the ones after it are no use
  bool out_of_memory_ = false;          // a builder could not even file its outcome
  std::atomic<bool> quit_{false};
  std::vector<std::thread> threads_;
  // The taking thread's own tools, when no builder thread could be had.
  std::unique_ptr<jar::CopyTools> own_tools_;
};

}  // namespace batch
