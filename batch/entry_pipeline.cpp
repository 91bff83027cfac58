#include "batch/entry_pipeline.h"

#include <new>
#include <system_error>
#include <utility>

#include "jar/decode_entry_for_copy.h"

namespace batch {

using jar::ByteBuffer;
using jar::CompressedEntry;
using jar::Deflater;
using jar::Result;
using jar::ZipReader;

namespace {

// What the entries made aside may hold at once. Small beside the 16 MB that a
// copy may use above its source, its largest entry and its own archive.
constexpr std::size_t kAsideBudget = std::size_t{8} << 20;
// Room beside an entry's contents: its Deflate data can be slightly larger
// than the contents, and tiny entries still cost their buffers.
constexpr std::size_t kAsideSlack = 4096;

// Entries made aside are small; their contents need not outlive them. Memory
// that cannot be had fails the entry like any other error: the helper thread
// has nobody to throw to.
Result<CompressedEntry> make_entry(const ZipReader& reader, std::size_t index,
                                   const jar::ManifestEdit& edit, Deflater& deflater) {
  try {
    ByteBuffer contents;
    Result<Ok> read = decode_entry_for_copy(reader, index, edit, contents);
    if (!read) return read.error();
    return compress_entry(deflater, contents);
  } catch (const std::bad_alloc&) {
    return jar::Error(jar::OutOfMemory{});
  }
}

}  // namespace

EntryPipeline::EntryPipeline(bool helper) {
  if (!helper) return;
  try {
    helper_ = std::thread(&EntryPipeline::helper_loop, this);
  } catch (const std::system_error&) {
    // No thread to be had: the builder makes every entry itself.
  }
}

EntryPipeline::~EntryPipeline() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  if (helper_.joinable()) helper_.join();
}

void EntryPipeline::begin_copy(const ZipReader& reader, const jar::ManifestEdit& edit,
                               const std::vector<bool>& left_out) {
  // Copied before anything changes: a failure leaves no reader behind.
  jar::ManifestEdit copied = edit;
  std::vector<bool> copied_left_out = left_out;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    reader_ = &reader;
    edit_ = std::move(copied);
    left_out_ = std::move(copied_left_out);
    next_ = 0;
    skip_left_out();
  }
  changed_.notify_all();
}

std::optional<Result<CompressedEntry>> EntryPipeline::take(std::size_t index, Deflater& deflater) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (index == next_) {
    ++next_;
    skip_left_out();
    // The helper may have been waiting for the builder to pass a large entry.
    changed_.notify_all();
    return std::nullopt;
  }
  for (;;) {
    auto found = ready_.find(index);
    if (found != ready_.end() && found->second) {
      Result<CompressedEntry> made = std::move(*found->second);
      ready_.erase(found);
      held_ -= cost_of(index);
      changed_.notify_all();
      return made;
    }
    if (may_start_aside()) {
      make_next_aside(lock, deflater);
    } else {
      changed_.wait(lock);
    }
  }
}

void EntryPipeline::end_copy() {
  std::unique_lock<std::mutex> lock(mutex_);
  reader_ = nullptr;
  changed_.wait(lock, [this] { return working_ == 0; });
  ready_.clear();
  held_ = 0;
  failed_ = false;
  next_ = 0;
}

void EntryPipeline::skip_left_out() {
  while (next_ < left_out_.size() && left_out_[next_]) ++next_;
}

std::size_t EntryPipeline::cost_of(std::size_t index) const {
  const std::uint64_t size = reader_->entry(index).uncompressed_size;
  if (size > kAsideBudget) return kAsideBudget + 1;
  return 2 * static_cast<std::size_t>(size) + kAsideSlack;
}

bool EntryPipeline::may_start_aside() const {
  return reader_ != nullptr && !failed_ && next_ < reader_->size() &&
         held_ + cost_of(next_) <= kAsideBudget;
}

void EntryPipeline::make_next_aside(std::unique_lock<std::mutex>& lock, Deflater& deflater) {
  const std::size_t index = next_;
  // The entry's place is made first; when it cannot be, this throws before
  // anything has changed, and the entry is still the builder's to make.
  auto slot = ready_.try_emplace(index).first;
  ++next_;
  skip_left_out();
  held_ += cost_of(index);
  ++working_;
  // Both stay as they are until end_copy() has seen working_ drop to 0.
  const ZipReader& reader = *reader_;
  const jar::ManifestEdit& edit = edit_;
  lock.unlock();
  Result<CompressedEntry> made = make_entry(reader, index, edit, deflater);
  lock.lock();
  --working_;
  if (!made) failed_ = true;
  slot->second.emplace(std::move(made));
  changed_.notify_all();
}

void EntryPipeline::helper_loop() {
  try {
    Deflater deflater;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return quit_ || may_start_aside(); });
      if (quit_) return;
      make_next_aside(lock, deflater);
    }
  } catch (const std::bad_alloc&) {
    // No room for the helper's compressor or for an entry's place: the helper
    // ends, and the builder makes every entry that nobody has started.
  }
}

}  // namespace batch
