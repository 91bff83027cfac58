#include "copies/copy_engine.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "copies/caught_error.h"
#include "copies/copy_budget.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "zip/zip_reader.h"

namespace jar {
namespace {

// What an entry made aside holds beside its contents and its Deflate data:
// its buffers' and map node's own cost, and the Deflate bound's room.
constexpr std::uint64_t kAsideSlack = 4096;
// A buffer this large is given back to the system after its copy: kept, it
// would stand beside the next copy's read buffers and raise the peak memory
// by its size, and at that size its page faults are few beside the work of
// filling it.
constexpr std::size_t kKeepBelow = BufferAllocator<std::uint8_t>::kLargeBytes;

void let_go_if_large(ByteBuffer& buffer) {
  if (buffer.capacity() >= kKeepBelow) ByteBuffer().swap(buffer);
}

// The most an entry made aside holds: decoding it, then its Deflate data
// (at most its contents and a small part more).
std::uint64_t aside_cost(const ZipEntry& entry) {
  return decoding_bytes(entry) + entry.uncompressed_size + entry.uncompressed_size / 64 + kAsideSlack;
}

}  // namespace

CopyThreads CopyThreads::of_this_machine() { return CopyThreads{std::min(platform::usable_cores(), kMostBuilders)}; }

// The entries of one copy in build. The copy's own thread takes them in order
// and makes each one itself, straight into the archive, unless a thread with
// nothing else to do has made it aside first.
struct EntryShare {
  EntryShare(const ZipReader& reader, const CopyEdit& edit) : reader(reader), edit(edit), left_out(edit.left_out) {}

  const ZipReader& reader;
  const CopyEdit& edit;
  const std::vector<bool>& left_out;
  std::size_t next = 0;  // the first entry nobody has started
  // Entries made or being made aside; empty until made.
  std::map<std::size_t, std::optional<Result<CompressedEntry>>> aside;
  // What this copy's entries made aside hold: those in `aside` and the one
  // taken last, whose data its archive holds by its next take.
  std::uint64_t held = 0;
  std::uint64_t taken_cost = 0;  // the one taken last
  unsigned working = 0;          // threads making one of its entries aside
  bool failed = false;           // an entry made aside failed: no use going on

  // Moves `next` past the entries the copy leaves out.
  void skip_left_out() {
    while (next < left_out.size() && left_out[next]) ++next;
  }
};

namespace {

// An entry made aside, its contents in the helping thread's own buffer.
// Memory that cannot be had, or any other exception, fails the entry like any
// other error: the copy's own thread waits for its outcome.
Result<CompressedEntry> make_entry(const EntryShare& share, std::size_t index, CopyTools& tools) noexcept {
  try {
    Result<Ok> read = decode_entry_for_copy(share.reader, index, share.edit, tools.inflater, tools.contents);
    if (!read) return read.error();
    return compress_entry(tools.deflater, tools.contents);
  } catch (...) {
    return caught_error();
  }
}

}  // namespace

// Keeps a copy's entries open to the helping threads while its build runs;
// at its end it waits for those still making one of them.
class CopyEngine::ShareScope {
 public:
  ShareScope(CopyEngine& engine, std::uint64_t k, EntryShare& share) : engine_(engine), k_(k), share_(share) {
    share_.skip_left_out();
    {
      std::lock_guard<std::mutex> lock(engine_.mutex_);
      engine_.shares_.emplace(k_, &share_);
    }
    engine_.changed_.notify_all();
  }
  ~ShareScope() {
    {
      std::unique_lock<std::mutex> lock(engine_.mutex_);
      engine_.shares_.erase(k_);
      engine_.changed_.wait(lock, [this] { return share_.working == 0; });
      engine_.aside_held_ -= share_.held;
    }
    engine_.changed_.notify_all();
  }
  ShareScope(const ShareScope&) = delete;
  ShareScope& operator=(const ShareScope&) = delete;

 private:
  CopyEngine& engine_;
  const std::uint64_t k_;
  EntryShare& share_;
};

CopyEngine::CopyEngine(const BatchPlan& plan, std::uint64_t count, CopyThreads threads)
    : plan_(plan), count_(count), threads_wanted_(threads), aside_budget_(kMostAside) {
  if (threads.most_builders >= 2) {
    std::unique_lock<std::mutex> lock(mutex_);
    add_builders(lock, 1);
  }
}

CopyEngine::~CopyEngine() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : builders_) thread.join();
}

Result<BuiltCopy> CopyEngine::take(std::uint64_t k) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    auto found = built_.find(k);
    if (found != built_.end()) {
      Result<BuiltCopy> built = std::move(found->second);
      built_.erase(found);
      return built;
    }
    if (builder_failure_) return *builder_failure_;
    // Nobody has started copy k: every copy before it is given back.
    if (next_ == k) {
      ++next_;
      ++in_flight_;
      Result<BuiltCopy> built = build_here(lock, k);
      if (k == 1 && built && built->complete) start_builders(lock, *built);
      return built;
    }
    if (worker_builds_ahead_ && may_start()) {
      const std::uint64_t ahead = next_++;
      ++in_flight_;
      Result<BuiltCopy> built = build_here(lock, ahead);
      file(ahead, std::move(built));
      continue;
    }
    if (EntryShare* share = worker_helps_ ? share_to_help() : nullptr) {
      make_aside(lock, *share, own_tools_);
      continue;
    }
    changed_.wait(lock);
  }
}

void CopyEngine::give_back(ByteBuffer archive) {
  std::unique_lock<std::mutex> lock(mutex_);
  --in_flight_;
  // Room for one per slot was set aside: this never allocates.
  if (archive.capacity() < kKeepBelow && in_flight_ + spare_.size() < slots_ &&
      spare_.size() < spare_.capacity()) {
    spare_.push_back(std::move(archive));
  }
  lock.unlock();
  changed_.notify_all();
}

bool CopyEngine::may_start() const { return !failed_ && next_ <= count_ && in_flight_ < slots_; }

Result<BuiltCopy> CopyEngine::build_here(std::unique_lock<std::mutex>& lock, std::uint64_t k) {
  take_spare(own_tools_);
  lock.unlock();
  Result<BuiltCopy> built = build_copy(k, own_tools_, false);
  lock.lock();
  if (!built || !built->complete) failed_ = true;
  return built;
}

void CopyEngine::take_spare(CopyTools& tools) {
  if (tools.archive.capacity() == 0 && !spare_.empty()) {
    tools.archive = std::move(spare_.back());
    spare_.pop_back();
  }
}

// The copies after one that failed or stopped are never taken.
void CopyEngine::file(std::uint64_t k, Result<BuiltCopy> built) {
  if (!built || !built->complete) failed_ = true;
  built_.emplace(k, std::move(built));
  changed_.notify_all();
}

// The copies in memory at once, who builds them and what entries made aside
// may hold, from what copy 1 held (copy_budget).
void CopyEngine::start_builders(std::unique_lock<std::mutex>& lock, const BuiltCopy& first) {
  const CopyBudget budget = copy_budget(
      FirstCopy{first.source_bytes, first.archive.size(), first.largest_entry, first.working_bytes}, count_,
      threads_wanted_.most_builders);
  slots_ = budget.slots;
  aside_budget_ = budget.aside_bytes;
  spare_.reserve(slots_);
  builders_build_ = budget.builders > 0;
  add_builders(lock, budget.builders);
  const std::size_t running = builders_.size();
  // A core is left for the writing thread: it helps with entries, and where
  // a slot is left beyond the builders' it builds copies ahead too.
  worker_helps_ = running < platform::usable_cores();
  worker_builds_ahead_ = worker_helps_ && slots_ > running + 1;
}

void CopyEngine::add_builders(std::unique_lock<std::mutex>& lock, unsigned builders) {
  if (builders_.size() >= builders) return;
  lock.unlock();
  // A thread or the memory for its record that cannot be had leaves fewer
  // builders; with none, the writing thread builds every copy.
  try {
    builders_.reserve(builders);
    while (builders_.size() < builders) builders_.emplace_back(&CopyEngine::builder_loop, this);
  } catch (...) {
  }
  lock.lock();
}

void CopyEngine::builder_loop() {
  // Whatever ends a builder is told to the writing thread as the batch's
  // error: a builder has nobody to throw to.
  try {
    CopyTools tools;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return ending_ || (builders_build_ && may_start()) || share_to_help() != nullptr; });
      if (ending_) return;
      if (!builders_build_ || !may_start()) {
        make_aside(lock, *share_to_help(), tools);
        continue;
      }
      const std::uint64_t k = next_++;
      ++in_flight_;
      take_spare(tools);
      lock.unlock();
      Result<BuiltCopy> built = build_copy(k, tools, true);
      lock.lock();
      file(k, std::move(built));
    }
  } catch (...) {
    Error failure = caught_error();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!builder_failure_) builder_failure_.emplace(std::move(failure));
    }
    changed_.notify_all();
  }
}

bool CopyEngine::stopping(bool on_builder) const {
  if (on_builder && ending_.load(std::memory_order_relaxed)) return true;
  return plan_.stop_requested();
}

// The one place where running out of memory while building becomes an
// error: any allocation of a copy may fail (the reader's buffers, a decoder,
// the compressor, the archive buffer's growth), and the copy is dropped as on
// any other failure. Any other exception (a hook's) ends the copy the same
// way, with its own error.
Result<BuiltCopy> CopyEngine::build_copy(std::uint64_t k, CopyTools& tools, bool on_builder) {
  try {
    BuiltCopy built;
    Result<Ok> done = build_archive(k, tools, on_builder, built);
    let_go_if_large(tools.contents);
    if (!done) return done.error();
    return built;
  } catch (...) {
    let_go_if_large(tools.contents);
    return caught_error();
  }
}

// Builds the archive of copy k in memory, into built.archive. The source is
// opened and read afresh; it is closed when the reader goes. Its entries are
// open to the helping threads while it is built.
Result<Ok> CopyEngine::build_archive(std::uint64_t k, CopyTools& tools, bool on_builder, BuiltCopy& built) {
  Result<ZipReader> reader = plan_.source.open();
  if (!reader) return reader.error();
  built.source_bytes = reader->file_size();
  const CopyEdit edit(reader.value(), plan_.naming, k);
  EntryShare share(reader.value(), edit);
  const ShareScope shared(*this, k, share);
  const ArchiveSteps steps{
      [] { return utc_time_of(platform::utc_now()); },
      [this, on_builder] { return stopping(on_builder); },
      [this, &share, &tools](std::size_t index) { return take_entry(share, index, tools); },
  };
  return jar::build_archive(reader.value(), edit, tools, steps, built);
}

std::optional<Result<CompressedEntry>> CopyEngine::take_entry(EntryShare& share, std::size_t index,
                                                              CopyTools& tools) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Helpers that found nothing to do wait: they hear when this take gives
  // them something, and only then.
  const bool could_help = share_to_help() != nullptr;
  // The entry taken before is in the archive by now.
  aside_held_ -= share.taken_cost;
  share.held -= share.taken_cost;
  share.taken_cost = 0;
  const bool own = index == share.next;
  if (own) {
    ++share.next;
    share.skip_left_out();
  }
  if (!could_help && share_to_help() != nullptr) changed_.notify_all();
  if (own) return std::nullopt;
  // Past `next` and not its own: made or being made aside.
  for (;;) {
    auto found = share.aside.find(index);
    // Nobody made it or is making it: the copy's thread makes it itself.
    if (found == share.aside.end()) return std::nullopt;
    if (found->second) {
      Result<CompressedEntry> made = std::move(*found->second);
      share.aside.erase(found);
      share.taken_cost = aside_cost(share.reader.entry(index));
      return made;
    }
    // While the entry is still being made, the next free one is made aside.
    if (may_make_aside(share)) {
      make_aside(lock, share, tools);
    } else {
      changed_.wait(lock);
    }
  }
}

bool CopyEngine::may_make_aside(const EntryShare& share) const {
  return !share.failed && share.next < share.reader.size() &&
         aside_held_ + aside_cost(share.reader.entry(share.next)) <= aside_budget_;
}

EntryShare* CopyEngine::share_to_help() const {
  for (const auto& [k, share] : shares_) {
    if (may_make_aside(*share)) return share;
  }
  return nullptr;
}

void CopyEngine::make_aside(std::unique_lock<std::mutex>& lock, EntryShare& share, CopyTools& tools) {
  const std::size_t index = share.next;
  // The entry's place is made first; when it cannot be, this throws before
  // anything has changed, and the entry is still its copy's to make.
  auto slot = share.aside.try_emplace(index).first;
  const std::uint64_t cost = aside_cost(share.reader.entry(index));
  ++share.next;
  share.skip_left_out();
  share.held += cost;
  aside_held_ += cost;
  // The copy's scope waits while `working` counts this thread: it is undone,
  // and told, on every way out, with the lock held again.
  ++share.working;
  struct Working {
    std::unique_lock<std::mutex>& lock;
    std::condition_variable& changed;
    EntryShare& share;
    ~Working() {
      if (!lock.owns_lock()) lock.lock();
      --share.working;
      changed.notify_all();
    }
  } working{lock, changed_, share};
  lock.unlock();
  Result<CompressedEntry> made = make_entry(share, index, tools);
  lock.lock();
  if (!made) share.failed = true;
  slot->second.emplace(std::move(made));
}

}  // namespace jar
