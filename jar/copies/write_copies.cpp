#include "copies/write_copies.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "copies/output_file.h"
#include "midlet/copy_naming.h"
#include "midlet/jad.h"
#include "midlet/manifest.h"
#include "midlet/signature_files.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "zip/zip_reader.h"
#include "zip/zip_writer.h"

namespace jar {
namespace {

// Beyond this many builders the memory grows faster than the speed.
constexpr unsigned kMostBuilders = 4;
// The memory the copies built ahead may hold beyond one copy's own.
constexpr std::uint64_t kBudgetBeyondOneCopy = std::uint64_t{16} << 20;
// What building a copy holds beside its archive and its largest entry: the
// compressor's tables (about 1 MiB), the reader's directory and tail, the
// copy's records, a thread's stack in use.
constexpr std::uint64_t kCopyOverhead = std::uint64_t{2} << 20;
// What a streaming decoder (bzip2, Zstandard) holds beside its input piece.
constexpr std::uint64_t kStreamingDecoder = std::uint64_t{4} << 20;
// A buffer this large is given back to the system after its copy: kept, it
// would stand beside the next copy's read buffers and raise the peak memory
// by its size, and at that size its page faults are few beside the work of
// filling it.
constexpr std::size_t kKeepBelow = BufferAllocator<std::uint8_t>::kLargeBytes;

// What one thread builds copies with, kept from copy to copy: its compressor,
// the buffer that takes each entry's contents, and the buffer of its last
// copy's archive, which its next copy writes over. Fresh memory for every
// archive would cost a page fault per page per copy. Nothing of a copy's own
// is kept: each copy reads and decodes its source afresh.
struct CopyTools {
  Deflater deflater;
  ByteBuffer contents;
  ByteBuffer archive;
};

void let_go_if_large(ByteBuffer& buffer) {
  if (buffer.capacity() >= kKeepBelow) ByteBuffer().swap(buffer);
}

// One copy's archive, built in memory and not yet written anywhere; not
// complete when a stop came before its end.
struct BuiltCopy {
  bool complete = false;
  ByteBuffer archive;
  // It leaves the source's signature files out: the copy is unsigned.
  bool signature_left_out = false;
  // The most its build held at once beside the archive: the largest entry's
  // contents with its compressed bytes, and the decoders' state.
  std::uint64_t working_bytes = 0;
  // The size of the source it was read from.
  std::uint64_t source_bytes = 0;
};

// What every copy of the batch is made from.
struct BatchPlan {
  const SourceJar& source;
  const platform::Folder& folder;
  CopyNaming naming;
  const CopyOptions& options;
  std::span<const std::uint8_t> jad;
  const CopyHooks& hooks;
};

// The stop question as a build asks it between entries: the batch's own, and
// on a builder thread whether the engine is ending.
bool stop_requested(const BatchPlan& plan, const std::atomic<bool>* ending) {
  if (ending != nullptr && ending->load(std::memory_order_relaxed)) return true;
  return plan.hooks.stop_requested && plan.hooks.stop_requested();
}

// The most decoding entry `entry` holds at once: its contents and, unless
// they are stored, its compressed bytes or a streaming decoder's state.
std::uint64_t decoding_bytes(const ZipEntry& entry) {
  const std::optional<Method> method = method_of(entry.method);
  if (method == Method::Stored) return entry.uncompressed_size;
  const std::uint64_t beside = method == Method::Deflate ? entry.compressed_size : kStreamingDecoder;
  return entry.uncompressed_size + beside;
}

// What a copy's manifest gets: its MIDlet-Name lines carry `midlet_name`,
// and with `labels` so do the labels of its MIDlet-<n> attributes.
struct ManifestEdit {
  std::string midlet_name;
  const MidletLabels* labels = nullptr;
};

// An entry's contents as a copy holds them, into `contents`: decoded, and
// rewritten when it is the manifest.
Result<Ok> decode_entry_for_copy(const ZipReader& reader, std::size_t index, const ManifestEdit& edit,
                                 ByteBuffer& contents) {
  Result<Ok> read = reader.read_into(index, contents);
  if (read && is_manifest_entry(reader.entry(index).name)) {
    std::vector<std::uint8_t> manifest = rewrite_manifest(contents, edit.midlet_name);
    if (edit.labels) manifest = relabel_manifest(manifest, edit.midlet_name, *edit.labels);
    contents.assign(manifest.begin(), manifest.end());
  }
  return read;
}

// Builds the archive of copy `edit.midlet_name` in memory, into
// built.archive. The source is opened and read afresh; it is closed when the
// reader goes.
Result<Ok> build_archive(const BatchPlan& plan, const ManifestEdit& edit, CopyTools& tools,
                         const std::atomic<bool>* ending, BuiltCopy& built) {
  Result<ZipReader> reader = plan.source.open();
  if (!reader) return reader.error();

  built.source_bytes = reader->file_size();
  ZipWriter writer(tools.deflater, std::move(tools.archive));
  // A copy comes out about as large as its source.
  writer.reserve(static_cast<std::size_t>(reader->file_size() + reader->file_size() / 8));
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < reader->size(); ++i) names.emplace_back(reader->entry(i).name);
  const std::vector<bool> left_out = signature_files(names);
  built.signature_left_out = std::find(left_out.begin(), left_out.end(), true) != left_out.end();
  for (std::size_t i = 0; i < reader->size(); ++i) {
    if (stop_requested(plan, ending)) return Ok{};
    if (left_out[i]) continue;
    const ZipEntry& entry = reader->entry(i);
    built.working_bytes = std::max(built.working_bytes, decoding_bytes(entry));
    Result<Ok> read = decode_entry_for_copy(reader.value(), i, edit, tools.contents);
    if (!read) return read.error();
    // Each entry carries the moment it was written.
    Result<Ok> added = writer.add_entry(entry.name, platform::utc_now(), tools.contents);
    if (!added) return added.error();
  }
  Result<ByteBuffer> finished = writer.finish();
  if (!finished) return finished.error();
  built.archive = std::move(finished).value();
  built.complete = true;
  return Ok{};
}

// Builds copy k. The one place where running out of memory while building
// becomes an error: any allocation of a copy may fail (the reader's buffers,
// a decoder, the compressor, the archive buffer's growth), and the copy is
// dropped as on any other failure.
Result<BuiltCopy> build_copy(const BatchPlan& plan, std::uint64_t k, CopyTools& tools,
                             const std::atomic<bool>* ending) {
  try {
    const ManifestEdit edit{plan.naming.midlet_name(k), plan.naming.labels ? &*plan.naming.labels : nullptr};
    BuiltCopy built;
    Result<Ok> done = build_archive(plan, edit, tools, ending, built);
    let_go_if_large(tools.contents);
    if (!done) return done.error();
    return built;
  } catch (const std::bad_alloc&) {
    let_go_if_large(tools.contents);
    return Error(OutOfMemory{});
  }
}

// The copies of a batch, built in memory and handed out in order to the
// thread that writes them out. That thread builds copy 1 itself; from what
// copy 1 held, a byte budget gives the number of copies that may be in memory
// at once (slots): built or being built, waiting their turn, or being
// written out, and archives kept for reuse. Builder threads, fewer than the
// slots, build the copies after it; the writing thread builds a copy itself
// when nobody has started it, or, where a core is left for it, while it
// waits for a copy a builder is still on. A copy that failed is handed out as
// its failure when its turn comes, and no copy is begun after it.
//
// std::mutex and std::condition_variable guard what the threads share.
class CopyEngine {
 public:
  CopyEngine(const BatchPlan& plan, std::uint64_t count, CopyThreads threads)
      : plan_(plan), count_(count), threads_wanted_(threads) {
    spare_.reserve(slots_);
  }
  ~CopyEngine() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : builders_) thread.join();
  }
  CopyEngine(const CopyEngine&) = delete;
  CopyEngine& operator=(const CopyEngine&) = delete;

  // Copy k, asked in order from 1.
  Result<BuiltCopy> take(std::uint64_t k) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      auto found = built_.find(k);
      if (found != built_.end()) {
        Result<BuiltCopy> built = std::move(found->second);
        built_.erase(found);
        return built;
      }
      if (out_of_memory_) return Error(OutOfMemory{});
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
      changed_.wait(lock);
    }
  }

  // Hands back the archive of a copy taken and written out (not yet named):
  // it serves a later copy, or goes back to the system when it is large or
  // nobody has room for it.
  void give_back(ByteBuffer archive) {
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

 private:
  // Whether a copy may be begun now; needs the lock.
  bool may_start() const { return !failed_ && next_ <= count_ && in_flight_ < slots_; }

  // Builds copy k on the calling thread with its own tools; called and
  // returns with the lock held, and lets it go while it works.
  Result<BuiltCopy> build_here(std::unique_lock<std::mutex>& lock, std::uint64_t k) {
    take_spare(own_tools_);
    lock.unlock();
    Result<BuiltCopy> built = build_copy(plan_, k, own_tools_, nullptr);
    lock.lock();
    if (!built || !built->complete) failed_ = true;
    return built;
  }

  // A thread about to build takes an archive buffer handed back, if it has
  // none; needs the lock.
  void take_spare(CopyTools& tools) {
    if (tools.archive.capacity() == 0 && !spare_.empty()) {
      tools.archive = std::move(spare_.back());
      spare_.pop_back();
    }
  }

  // Files a copy built ahead for its turn; needs the lock. The copies after
  // one that failed or stopped are never taken.
  void file(std::uint64_t k, Result<BuiltCopy> built) {
    if (!built || !built->complete) failed_ = true;
    built_.emplace(k, std::move(built));
    changed_.notify_all();
  }

  // Sizes the budget from copy 1 and starts the builders; needs the lock.
  // Each copy in memory costs its archive and what its build held; together
  // they stay within the memory one copy at a time may hold (the source, the
  // largest entry decoded, one archive) and 16 MiB.
  void start_builders(std::unique_lock<std::mutex>& lock, const BuiltCopy& first) {
    const std::uint64_t archive = first.archive.size();
    const std::uint64_t per_copy = archive + first.working_bytes + kCopyOverhead;
    const std::uint64_t budget = first.source_bytes + first.working_bytes + archive + kBudgetBeyondOneCopy;
    const std::uint64_t fit = budget / per_copy;
    // No room for a second copy: the writing thread builds each copy. On one
    // core a builder still pays: it builds while the writing thread waits for
    // the disk.
    if (fit < 2 || count_ < 2) return;
    const unsigned builders = static_cast<unsigned>(
        std::min<std::uint64_t>({threads_wanted_.most_builders, kMostBuilders, fit - 1}));
    if (builders == 0) return;
    // Each builder at most two copies ahead, as a copy's build and its
    // writing out take about as long; one slot for the copy written out.
    slots_ = static_cast<unsigned>(std::min<std::uint64_t>(fit, 2 * std::uint64_t{builders} + 1));
    worker_builds_ahead_ = builders < platform::usable_cores();
    spare_.reserve(slots_);
    builders_.reserve(builders);
    lock.unlock();
    for (unsigned i = 0; i < builders; ++i) {
      try {
        builders_.emplace_back(&CopyEngine::builder_loop, this);
      } catch (const std::system_error&) {
        // Fewer builders; with none, the writing thread builds every copy.
        break;
      }
    }
    lock.lock();
  }

  void builder_loop() {
    // Memory that cannot be had is told to the writing thread: a builder has
    // nobody to throw to.
    try {
      CopyTools tools;
      std::unique_lock<std::mutex> lock(mutex_);
      for (;;) {
        changed_.wait(lock, [this] { return ending_ || may_start(); });
        if (ending_) return;
        const std::uint64_t k = next_++;
        ++in_flight_;
        take_spare(tools);
        lock.unlock();
        Result<BuiltCopy> built = build_copy(plan_, k, tools, &ending_);
        lock.lock();
        file(k, std::move(built));
      }
    } catch (const std::bad_alloc&) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        out_of_memory_ = true;
      }
      changed_.notify_all();
    }
  }

  const BatchPlan& plan_;
  const std::uint64_t count_;
  const CopyThreads threads_wanted_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t next_ = 1;   // the first copy nobody has started
  std::uint64_t in_flight_ = 0;  // copies begun and not given back
  std::uint64_t slots_ = 1;
  bool worker_builds_ahead_ = false;
  std::map<std::uint64_t, Result<BuiltCopy>> built_;  // built ahead, waiting their turn
  std::vector<ByteBuffer> spare_;                    // archives handed back, for the next copies
  bool failed_ = false;                              // a copy failed or stopped
  bool out_of_memory_ = false;                       // a builder could not even file its outcome
  std::atomic<bool> ending_{false};
  CopyTools own_tools_;  // the writing thread's
  std::vector<std::thread> builders_;
};

// One copy written in full and flushed to the device, not yet named: its JAR
// and, with a JAD, its JAD. Let go unnamed, it leaves nothing behind. (Held
// by pointer: GCC 12 warns falsely, maybe-uninitialized, on an optional of
// it at -O1 with the sanitizers.)
struct StagedCopy {
  StagedFile jar;
  std::optional<StagedFile> jad;
};

// Writes the JAR of copy k, file name `copy`, and, with a JAD, its JAD,
// flushed and still without names.
Result<std::unique_ptr<StagedCopy>> stage_copy(const BatchPlan& plan, std::uint64_t k, const std::string& copy,
                                               const BuiltCopy& built) {
  Result<StagedFile> jar_file = StagedFile::write(plan.folder, built.archive);
  if (!jar_file) return jar_file.error();
  auto files = std::make_unique<StagedCopy>(StagedCopy{std::move(jar_file).value(), std::nullopt});
  if (plan.options.jad) {
    // The edit views this name: it must outlive the edit.
    const std::string jar_file_name = copy + ".jar";
    const std::string midlet_name = plan.naming.midlet_name(k);
    const JadEdit jad_edit{midlet_name, jar_file_name, built.archive.size(),
                           plan.naming.labels ? &*plan.naming.labels : nullptr};
    Result<StagedFile> jad_file = StagedFile::write(plan.folder, rewrite_jad(plan.jad, jad_edit));
    if (!jad_file) return jad_file.error();
    files->jad.emplace(std::move(jad_file).value());
  }
  return files;
}

// Names a staged copy "<copy>.jar" and, with a JAD, "<copy>.jad", only while
// the source is still the one noted. A JAD that cannot take its name takes
// the JAR's away again: a copy is both files or neither.
Result<Ok> name_copy(const BatchPlan& plan, const std::string& copy, StagedCopy& staged) {
  Result<Ok> same = plan.source.unchanged();
  if (!same) return same;
  const std::string jar_name = copy + ".jar";
  Result<Ok> named = staged.jar.name(jar_name);
  if (!named || !staged.jad) return named;
  named = staged.jad->name(copy + ".jad");
  // The JAR alone is no copy; the first failure is the one to report.
  if (!named) (void)plan.folder.remove(jar_name);
  return named;
}

// A source that changes while a copy reads it gives that copy reasons of its
// own (a short read, a record that no longer parses); the change is the one
// to report.
Error build_failure(const BatchPlan& plan, Error error) {
  Result<Ok> same = plan.source.unchanged();
  return same ? std::move(error) : same.error();
}

// The copies in order, each written out, flushed and named before the next
// one's files are made. `named` counts the copies named.
Result<CopiesEnd> write_in_order(const BatchPlan& plan, std::uint64_t count, CopyThreads threads,
                                 std::uint64_t& named) {
  const bool jad_signed = plan.options.jad && has_signature_attribute(plan.jad);
  CopyEngine engine(plan, count, threads);
  for (std::uint64_t k = 1; k <= count; ++k) {
    if (stop_requested(plan, nullptr)) return CopiesEnd::Stopped;
    Result<BuiltCopy> built = engine.take(k);
    if (!built) return build_failure(plan, built.error());
    if (!built->complete) return CopiesEnd::Stopped;
    const std::string copy = plan.naming.file_name(k);
    Result<std::unique_ptr<StagedCopy>> staged = stage_copy(plan, k, copy, *built);
    if (!staged) return staged.error();
    // Written out, the archive makes room for a copy ahead at once: held
    // through the naming, it kept a builder waiting on every copy.
    engine.give_back(std::move(built->archive));
    Result<Ok> given = name_copy(plan, copy, **staged);
    if (!given) return given.error();
    named = k;
    if ((built->signature_left_out || jad_signed) && plan.hooks.signature_left_out) plan.hooks.signature_left_out();
    if (plan.hooks.copy_written) plan.hooks.copy_written(k, count);
    // The front end's thread gets its turn to show the copy before the next
    // one's work fills this thread's time slice.
    platform::yield_thread();
  }
  return CopiesEnd::AllWritten;
}

}  // namespace

Result<CopyNaming> name_source_copies(const SourceJar& source, const CopyOptions& options,
                                      std::span<const std::uint8_t> jad, std::uint64_t count) {
  Result<std::optional<std::vector<std::uint8_t>>> manifest = source.manifest();
  if (!manifest) return manifest.error();
  std::optional<std::span<const std::uint8_t>> bytes;
  if (manifest->has_value()) bytes.emplace(**manifest);
  return name_copies(source.path, options, bytes, jad, count);
}

CopyThreads CopyThreads::of_this_machine() { return CopyThreads{std::min(platform::usable_cores(), kMostBuilders)}; }

Result<CopiesEnd> write_copies(const SourceJar& source, const platform::Folder& folder,
                               std::uint64_t count, const CopyHooks& hooks, const CopyOptions& options,
                               std::span<const std::uint8_t> jad, CopyThreads threads) {
  std::uint64_t named = 0;
  Result<CopiesEnd> written = CopiesEnd::Stopped;
  // What is allocated outside a copy (its name, the engine, the staged files'
  // records) may fail too; the copy in work is dropped as on any failure.
  try {
    Result<CopyNaming> naming = name_source_copies(source, options, jad, count);
    if (!naming) return naming.error();
    const BatchPlan plan{source, folder, std::move(naming).value(), options, jad, hooks};
    written = write_in_order(plan, count, threads, named);
  } catch (const std::bad_alloc&) {
    written = Error(OutOfMemory{});
  }
  if (named == 0) return written;
  // Each copy's bytes reached the device before its name; the names
  // themselves are the folder's, flushed once for the whole batch. A failure
  // keeps its own report; after all copies or a stop, a flush that fails is
  // the batch's failure: the names reported may not outlive a power loss.
  auto flushed = folder.sync();
  if (!flushed && written) return os_failure(flushed.error());
  return written;
}

}  // namespace jar
