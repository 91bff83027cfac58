#include "copies/write_copies.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "copies/caught_error.h"
#include "copies/copy_run.h"
#include "copies/os_failure.h"
#include "copies/output_file.h"
#include "midlet/copy_naming.h"
#include "platform/clock.h"
#include "platform/exit_guard.h"
#include "platform/fs.h"
#include "platform/thread.h"

namespace jar {
namespace {

// The source a batch copies, where its copies go and whom they tell.
struct CopyTargets {
  const SourceJar& source;
  const platform::Folder& folder;
  const CopyHooks& hooks;

  bool stop_requested() const { return hooks.stop_requested && hooks.stop_requested(); }
};

// One copy written in full and flushed to the device, not yet named: its JAR
// and, with a JAD, its JAD. Let go unnamed, it leaves nothing behind. (Held
// by pointer: GCC 12 warns falsely, maybe-uninitialized, on an optional of
// it at -O1 with the sanitizers.)
struct StagedCopy {
  StagedFile jar;
  std::optional<StagedFile> jad;
};

// Writes the JAR of a copy and, with a JAD, its JAD, flushed and still
// without names.
Result<std::unique_ptr<StagedCopy>> stage_copy(const CopyTargets& plan, const MadeCopy& made) {
  Result<StagedFile> jar_file = StagedFile::write(plan.folder, made.jar.pieces);
  if (!jar_file) return jar_file.error();
  auto files = std::make_unique<StagedCopy>(StagedCopy{std::move(jar_file).value(), std::nullopt});
  if (made.jad) {
    Result<StagedFile> jad_file = StagedFile::write(plan.folder, *made.jad);
    if (!jad_file) return jad_file.error();
    files->jad.emplace(std::move(jad_file).value());
  }
  return files;
}

// Names a staged copy "<copy>.jar" and, with a JAD, "<copy>.jad", only while
// the source is still the one noted. A JAD that cannot take its name takes
// the JAR's away again: a copy is both files or neither, also when a stop
// ends the process (which waits for the guard).
Result<Ok> name_copy(const CopyTargets& plan, const std::string& copy, StagedCopy& staged) {
  Result<Ok> same = plan.source.unchanged();
  if (!same) return same;
  const std::string jar_name = copy + ".jar";
  const platform::ExitGuard whole;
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
Error build_failure(const CopyTargets& plan, Error error) {
  Result<Ok> same = plan.source.unchanged();
  return same ? std::move(error) : same.error();
}

// The copies in order, each made, written out, flushed and named before the
// next one is made. `named` counts the copies named.
Result<CopiesEnd> write_in_order(const CopyTargets& plan, CopyNaming naming, const CopyOptions& options,
                                 std::span<const std::uint8_t> jad, std::uint64_t count, std::uint64_t& named) {
  CopyRun run([&plan] { return plan.source.open(); }, std::move(naming), options, jad);
  const ArchiveSteps steps{[] { return utc_time_of(platform::utc_now()); },
                           [&plan] { return plan.stop_requested(); }};
  MadeCopy made;
  for (std::uint64_t k = 1; k <= count; ++k) {
    if (plan.stop_requested()) return CopiesEnd::Stopped;
    Result<bool> whole = run.make(k, steps, made);
    if (!whole) return build_failure(plan, whole.error());
    if (!*whole) return CopiesEnd::Stopped;
    if (k == 1 && plan.hooks.first_copy_built) {
      Result<Ok> ready = plan.hooks.first_copy_built();
      if (!ready) return ready.error();
      if (plan.stop_requested()) return CopiesEnd::Stopped;
    }
    Result<std::unique_ptr<StagedCopy>> staged = stage_copy(plan, made);
    if (!staged) return staged.error();
    Result<Ok> given = name_copy(plan, run.naming().file_name(k), **staged);
    if (!given) return given.error();
    named = k;
    if (made.signature_left_out && plan.hooks.signature_left_out) plan.hooks.signature_left_out();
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
  return name_copies(platform::file_name_of(source.path), options, bytes, jad, count);
}

Result<CopiesEnd> write_copies(const SourceJar& source, const platform::Folder& folder,
                               std::uint64_t count, const CopyHooks& hooks, const CopyOptions& options,
                               std::span<const std::uint8_t> jad, std::optional<CopyNaming> naming) {
  std::uint64_t named = 0;
  Result<CopiesEnd> written = CopiesEnd::Stopped;
  // What is allocated outside a copy (its name, the engine, the staged files'
  // records) may fail too, and a hook may throw; the copy in work is dropped
  // as on any failure.
  try {
    if (!naming) {
      Result<CopyNaming> named_here = name_source_copies(source, options, jad, count);
      if (!named_here) return named_here.error();
      naming.emplace(std::move(named_here).value());
    }
    const CopyTargets plan{source, folder, hooks};
    written = write_in_order(plan, std::move(*naming), options, jad, count, named);
  } catch (...) {
    written = caught_error();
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
