/*
 * Builds numbered copies on worker threads and hands them to one taking thread in order. Builders
 * claim numbers from next_ under mutex_, build with the lock released and file each result in
 * built_, where take() waits for its number. Taking a copy moves taken_ forward, which lets
 * builders start further ones, and give_back() returns buffers for reuse. When no thread could be
 * started, take() builds on the calling thread instead. end() joins the threads before it drops
 * what they use.
 */
#include "batch/copy_pipeline.h"

#include <new>
#include <system_error>
#include <utility>

namespace batch {

CopyPipeline::CopyPipeline(unsigned builders) : builders_(builders < 1 ? 1 : builders) {}

CopyPipeline::~CopyPipeline() { end(); }

void CopyPipeline::begin(std::uint64_t count, jar::BuildCopy build) {
  // Joins the builders of an earlier run, which read build_ without the lock.
  end();
  build_ = std::move(build);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    count_ = count;
    next_ = 1;
    taken_ = 0;
    failed_ = false;
    out_of_memory_ = false;
    quit_ = false;
  }
  spare_.reserve(builders_);
  threads_.reserve(builders_);
  for (unsigned i = 0; i < builders_; ++i) {
    try {
      threads_.emplace_back(&CopyPipeline::builder_loop, this);
    } catch (const std::system_error&) {
      // Fewer builders; with none, take() builds each copy itself.
      break;
    }
  }
}

bool CopyPipeline::may_start() const {
  // With 2 builders and taken_ at 0, copies 1 to 4 may start; once copy 1 is taken, copy 5 may
  // too.
  return !failed_ && !out_of_memory_ && next_ <= count_ && next_ <= taken_ + 2 * builders_;
}

void CopyPipeline::builder_loop() {
  // Memory that cannot be had is told to the taking thread: a builder has
  // nobody to throw to.
  try {
    jar::CopyTools tools;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return quit_ || may_start(); });
      if (quit_) return;
      // The number is claimed while the lock is held, so no two builders get the same copy.
      build_one(lock, next_++, tools);
    }
  } catch (const std::bad_alloc&) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      out_of_memory_ = true;
    }
    changed_.notify_all();
  }
}

void CopyPipeline::build_one(std::unique_lock<std::mutex>& lock, std::uint64_t k, jar::CopyTools& tools) {
  if (tools.archive.capacity() == 0 && !spare_.empty()) {
    tools.archive = std::move(spare_.back());
    spare_.pop_back();
  }
  lock.unlock();
  jar::Result<jar::BuiltCopy> built = build_(k, tools, [this] { return quit_.load(); });
  lock.lock();
  // The copies after one that failed or stopped are never taken.
  if (!built || !built->complete) failed_ = true;
  built_.emplace(k, std::move(built));
  // Wakes all, because builders and the taking thread wait on the same condition for different
  // things.
  changed_.notify_all();
}

jar::Result<jar::BuiltCopy> CopyPipeline::take(std::uint64_t k) {
  if (threads_.empty()) {
    if (!own_tools_) own_tools_ = std::make_unique<jar::CopyTools>();
    return build_(k, *own_tools_, [this] { return quit_.load(); });
  }
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return built_.count(k) != 0 || out_of_memory_; });
  auto found = built_.find(k);
  // Woken by out_of_memory_ alone; a copy already filed is still handed out.
  if (found == built_.end()) return jar::Error(jar::OutOfMemory{});
  jar::Result<jar::BuiltCopy> built = std::move(found->second);
  built_.erase(found);
  taken_ = k;
  lock.unlock();
  changed_.notify_all();
  return built;
}

void CopyPipeline::give_back(jar::ByteBuffer archive) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (threads_.empty()) {
    if (own_tools_) own_tools_->archive = std::move(archive);
    return;
  }
  // Room for one per builder was set aside in begin(): this never allocates.
  if (spare_.size() < spare_.capacity()) spare_.push_back(std::move(archive));
}

void CopyPipeline::end() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock although atomic: a builder between its test and its sleep would otherwise
    // miss the wake-up, and the join would hang.
    quit_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  built_.clear();
  spare_.clear();
  build_ = nullptr;
}

}  // namespace batch
