#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "copies/build_copy.h"
#include "copies/source_jar.h"
#include "copies/write_copies.h"
#include "midlet/copy_naming.h"
#include "platform/folder.h"
#include "zip/byte_buffer.h"
#include "zip/deflater.h"
#include "zip/error.h"
#include "zip/inflate.h"

namespace jar {

// What every copy of the batch is made from.
struct BatchPlan {
  const SourceJar& source;
  const platform::Folder& folder;
  CopyNaming naming;
  const CopyOptions& options;
  std::span<const std::uint8_t> jad;
  const CopyHooks& hooks;

  bool stop_requested() const { return hooks.stop_requested && hooks.stop_requested(); }
};

// One copy's archive, built in memory and not yet written anywhere; not
// complete when a stop came before its end.
struct BuiltCopy : CopyArchive {
  // The size of the source it was read from.
  std::uint64_t source_bytes = 0;
};

struct EntryShare;

// The copies of a batch, built in memory and handed out in order to the
// thread that writes them out. That thread builds copy 1 itself; from what
// copy 1 held, a byte budget gives the number of copies that may be in memory
// at once (slots): built or being built, waiting their turn, or being
// written out, and archives kept for reuse. Builder threads, fewer than the
// slots, build the copies after it; the writing thread builds a copy itself
// when nobody has started it, or, where a slot and a core are left for it,
// while it waits for a copy a builder is on. A copy that failed is handed out
// as its failure when its turn comes, and no copy is begun after it.
//
// A thread with no copy to begin helps a copy in build instead: it reads,
// rewrites and compresses that copy's next entries aside, and the copy's own
// thread appends them in order. So the cores stay busy where the budget holds
// fewer copies than there are cores, down to one copy at a time. The entries
// made aside hold at most kMostAside (copy_engine.cpp), and no more than the
// budget leaves beside the copies in memory. Where builders may run on two
// cores or more, the first one starts with the batch, to help with copy 1's
// entries.
//
// One std::mutex and one std::condition_variable guard what the threads share.
class CopyEngine {
 public:
  CopyEngine(const BatchPlan& plan, std::uint64_t count, CopyThreads threads);
  ~CopyEngine();
  CopyEngine(const CopyEngine&) = delete;
  CopyEngine& operator=(const CopyEngine&) = delete;

  // Copy k, asked in order from 1.
  Result<BuiltCopy> take(std::uint64_t k);

  // Hands back the archive of a copy taken and written out (not yet named):
  // it serves a later copy, or goes back to the system when it is large or
  // nobody has room for it.
  void give_back(ByteBuffer archive);

 private:
  class ShareScope;

  // Whether a copy may be begun now; needs the lock.
  bool may_start() const;
  // Builds copy k on the calling thread with its own tools; called and
  // returns with the lock held, and lets it go while it works.
  Result<BuiltCopy> build_here(std::unique_lock<std::mutex>& lock, std::uint64_t k);
  // A thread about to build takes an archive buffer handed back, if it has
  // none; needs the lock.
  void take_spare(CopyTools& tools);
  // Files a copy built ahead for its turn; needs the lock.
  void file(std::uint64_t k, Result<BuiltCopy> built);
  // Sizes the budget from copy 1 and starts the builders; needs the lock.
  void start_builders(std::unique_lock<std::mutex>& lock, const BuiltCopy& first);
  // Starts builder threads until there are `builders`; needs the lock.
  void add_builders(std::unique_lock<std::mutex>& lock, unsigned builders);
  void builder_loop();

  // Builds copy k with `tools`; on a builder thread (`on_builder`) it also
  // stops when the engine ends.
  Result<BuiltCopy> build_copy(std::uint64_t k, CopyTools& tools, bool on_builder);
  Result<Ok> build_archive(std::uint64_t k, CopyTools& tools, bool on_builder, BuiltCopy& built);
  bool stopping(bool on_builder) const;

  // Entry `index` of the copy in `share`, taken in order by the copy's own
  // thread: nothing when that thread is to make it itself, else the entry
  // made aside (or why that failed).
  std::optional<Result<CompressedEntry>> take_entry(EntryShare& share, std::size_t index, CopyTools& tools);
  // Whether the next free entry of `share` may be made aside; needs the lock.
  bool may_make_aside(const EntryShare& share) const;
  // The copy in build that a thread with nothing else to do helps, if any;
  // needs the lock.
  EntryShare* share_to_help() const;
  // Makes the next free entry of `share` aside with `tools`; called and
  // returns with the lock held, and lets it go while it works.
  void make_aside(std::unique_lock<std::mutex>& lock, EntryShare& share, CopyTools& tools);

  const BatchPlan& plan_;
  const std::uint64_t count_;
  const CopyThreads threads_wanted_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t next_ = 1;       // the first copy nobody has started
  std::uint64_t in_flight_ = 0;  // copies begun and not given back
  std::uint64_t slots_ = 1;
  // Whether builder threads begin copies: not before copy 1 has sized the
  // budget, and where it has no room for a second copy the one builder only
  // helps with entries.
  bool builders_build_ = false;
  bool worker_builds_ahead_ = false;
  bool worker_helps_ = false;
  std::map<std::uint64_t, Result<BuiltCopy>> built_;  // built ahead, waiting their turn
  std::vector<ByteBuffer> spare_;                    // archives handed back, for the next copies
  std::map<std::uint64_t, EntryShare*> shares_;      // the copies in build, open to helpers
  std::uint64_t aside_budget_;                       // what entries made aside may hold
  std::uint64_t aside_held_ = 0;                     // what they hold now
  bool failed_ = false;                              // a copy failed or stopped
  std::optional<Error> builder_failure_;             // what ended a builder thread
  std::atomic<bool> ending_{false};
  CopyTools own_tools_;  // the writing thread's
  std::vector<std::thread> builders_;
};

}  // namespace jar
