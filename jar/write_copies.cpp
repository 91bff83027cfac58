#include "jar/write_copies.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "jar/copy_naming.h"
#include "jar/copy_tools.h"
#include "jar/decode_entry_for_copy.h"
#include "jar/durable_copy.h"
#include "jar/jad.h"
#include "jar/output_file.h"
#include "jar/signature_files.h"
#include "jar/zip_reader.h"
#include "jar/zip_writer.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/thread.h"

namespace jar {
namespace {

bool stop_requested(const CopyHooks& hooks) {
  return hooks.stop_requested && hooks.stop_requested();
}

// Keeps the entry precompressor on one copy's entries for as long as their
// reader is open.
class PrecompressionScope {
 public:
  PrecompressionScope(EntryPrecompressor* precompressor, const ZipReader& reader,
                      const ManifestEdit& edit, const std::vector<bool>& left_out)
      : precompressor_(precompressor) {
    if (precompressor_) precompressor_->begin_copy(reader, edit, left_out);
  }
  ~PrecompressionScope() {
    if (precompressor_) precompressor_->end_copy();
  }
  PrecompressionScope(const PrecompressionScope&) = delete;
  PrecompressionScope& operator=(const PrecompressionScope&) = delete;

 private:
  EntryPrecompressor* precompressor_;
};

// A copy made, durable and unnamed. (Held by pointer: GCC 12 warns falsely,
// maybe-uninitialized, on an optional of it at -O1 with the sanitizers.)
using CopyMade = std::unique_ptr<DurableCopy>;

// An archive buffer this large is let go after its copy: kept, it would stand
// beside the next copy's read buffers and raise the peak memory by its size,
// and at that size its page faults are few beside the work of filling it.
constexpr std::size_t kKeepArchiveBelow = BufferAllocator<std::uint8_t>::kLargeBytes;

// How building one copy's archive ended when nothing failed.
enum class ArchiveEnd {
  Complete,  // the archive is in tools.archive
  Stopped,   // a stop was asked for before its last entry
};

// What every copy of the batch is made from.
struct BatchPlan {
  const SourceJar& source;
  const platform::Folder& folder;
  CopyNaming naming;
  const CopyOptions& options;
  std::span<const std::uint8_t> jad;
};

// Builds the archive of copy `edit.midlet_name` in memory, into tools.archive,
// and says whether it left signature files out. The source is opened and read
// afresh; it is closed when the reader goes.
Result<ArchiveEnd> build_archive(const SourceJar& source, const ManifestEdit& edit, CopyTools& tools,
                                 EntryPrecompressor* precompressor, const std::function<bool()>& stop,
                                 bool& signature_left_out) {
  Result<ZipReader> reader = source.open();
  if (!reader) return reader.error();

  ZipWriter writer(tools.deflater, std::move(tools.archive));
  // A copy comes out about as large as its source.
  writer.reserve(static_cast<std::size_t>(reader->file_size() + reader->file_size() / 8));
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < reader->size(); ++i) names.emplace_back(reader->entry(i).name);
  const std::vector<bool> left_out = signature_files(names);
  signature_left_out = std::find(left_out.begin(), left_out.end(), true) != left_out.end();
  PrecompressionScope precompressing(precompressor, reader.value(), edit, left_out);
  for (std::size_t i = 0; i < reader->size(); ++i) {
    if (stop()) return ArchiveEnd::Stopped;
    if (left_out[i]) continue;
    const std::string& entry_name = reader->entry(i).name;
    std::optional<Result<CompressedEntry>> made;
    if (precompressor) made = precompressor->take(i, tools.deflater);
    // Each entry carries the moment it was written.
    Result<Ok> added = Ok{};
    if (made) {
      if (!*made) return made->error();
      added = writer.add_compressed(entry_name, platform::utc_now(), made->value());
    } else {
      Result<Ok> read = decode_entry_for_copy(reader.value(), i, edit, tools.contents);
      if (!read) return read.error();
      added = writer.add_entry(entry_name, platform::utc_now(), tools.contents);
    }
    if (!added) return added.error();
  }
  Result<ByteBuffer> finished = writer.finish();
  if (!finished) return finished.error();
  tools.archive = std::move(finished).value();
  return ArchiveEnd::Complete;
}

// Builds copy k's archive. The one place where running out of memory while
// building becomes an error: any allocation of a copy may fail (the reader's
// buffers, a decoder, the compressor, the archive buffer's growth), and the
// copy is dropped as on any other failure.
Result<BuiltCopy> build_copy(const BatchPlan& plan, std::uint64_t k, CopyTools& tools,
                             EntryPrecompressor* precompressor, const std::function<bool()>& stop) {
  try {
    const ManifestEdit edit{plan.naming.midlet_name(k), plan.naming.labels ? &*plan.naming.labels : nullptr};
    BuiltCopy built;
    Result<ArchiveEnd> end =
        build_archive(plan.source, edit, tools, precompressor, stop, built.signature_left_out);
    if (!end) return end.error();
    built.complete = *end == ArchiveEnd::Complete;
    if (built.complete) built.archive = std::move(tools.archive);
    return built;
  } catch (const std::bad_alloc&) {
    return Error(OutOfMemory{});
  }
}

// Copies built by the calling thread itself, each when it is asked for, with
// tools and an archive buffer kept from copy to copy.
class BuiltInTurn final : public CopyPrebuilder {
 public:
  void begin(std::uint64_t, BuildCopy build) override { build_ = std::move(build); }
  Result<BuiltCopy> take(std::uint64_t k) override {
    return build_(k, tools_, [] { return false; });
  }
  void give_back(ByteBuffer archive) override {
    if (archive.capacity() < kKeepArchiveBelow) tools_.archive = std::move(archive);
  }
  void end() override {}

 private:
  BuildCopy build_;
  CopyTools tools_;
};

// Writes the JAR of copy k, file name `copy`, and, with a JAD, its JAD,
// flushed and still without names.
Result<CopyMade> stage_copy(const BatchPlan& plan, std::uint64_t k, const std::string& copy,
                            const BuiltCopy& built) {
  try {
    Result<StagedFile> jar_file = StagedFile::write(plan.folder, built.archive);
    if (!jar_file) return jar_file.error();
    DurableCopy files{std::move(jar_file).value(), std::nullopt};
    if (plan.options.jad) {
      // The edit views this name: it must outlive the edit.
      const std::string jar_file_name = copy + ".jar";
      const std::string midlet_name = plan.naming.midlet_name(k);
      const JadEdit jad_edit{midlet_name, jar_file_name, built.archive.size(),
                             plan.naming.labels ? &*plan.naming.labels : nullptr};
      Result<StagedFile> jad_file = StagedFile::write(plan.folder, rewrite_jad(plan.jad, jad_edit));
      if (!jad_file) return jad_file.error();
      files.jad.emplace(std::move(jad_file).value());
    }
    return std::make_unique<DurableCopy>(std::move(files));
  } catch (const std::bad_alloc&) {
    return Error(OutOfMemory{});
  }
}

// Names a made copy "<copy>.jar" and, with a JAD, "<copy>.jad", only while
// the source is still the one noted. A JAD that cannot take its name takes
// the JAR's away again: a copy is both files or neither.
Result<Ok> name_copy(const BatchPlan& plan, const std::string& copy, DurableCopy& made) {
  Result<Ok> same = plan.source.unchanged();
  if (!same) return same;
  const std::string jar_name = copy + ".jar";
  Result<Ok> named = made.jar.name(jar_name);
  if (!named || !made.jad) return named;
  named = made.jad->name(copy + ".jad");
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

// Ends the prebuilder's work however the copies end.
class Prebuilding {
 public:
  Prebuilding(CopyPrebuilder& prebuilder, std::uint64_t count, BuildCopy build) : prebuilder_(prebuilder) {
    prebuilder_.begin(count, std::move(build));
  }
  ~Prebuilding() { prebuilder_.end(); }
  Prebuilding(const Prebuilding&) = delete;
  Prebuilding& operator=(const Prebuilding&) = delete;

 private:
  CopyPrebuilder& prebuilder_;
};

// The copies in order, each written out, flushed and named before the next
// one's file is made.
Result<CopiesEnd> write_in_order(const BatchPlan& plan, std::uint64_t count, const CopyHooks& hooks,
                                 CopyPrebuilder& prebuilder, EntryPrecompressor* precompressor) {
  const bool jad_signed = plan.options.jad && has_signature_attribute(plan.jad);
  Prebuilding prebuilding(prebuilder, count,
                          [&plan, &hooks, precompressor](std::uint64_t k, CopyTools& tools,
                                                         const std::function<bool()>& stop) {
                            return build_copy(plan, k, tools, precompressor,
                                              [&] { return stop() || stop_requested(hooks); });
                          });
  for (std::uint64_t k = 1; k <= count; ++k) {
    if (stop_requested(hooks)) return CopiesEnd::Stopped;
    Result<BuiltCopy> built = prebuilder.take(k);
    if (!built) return build_failure(plan, built.error());
    if (!built->complete) return CopiesEnd::Stopped;
    const std::string copy = plan.naming.file_name(k);
    Result<CopyMade> made = stage_copy(plan, k, copy, *built);
    if (!made) return made.error();
    Result<Ok> named = name_copy(plan, copy, **made);
    if (!named) return named.error();
    if ((built->signature_left_out || jad_signed) && hooks.signature_left_out) hooks.signature_left_out();
    if (hooks.copy_written) hooks.copy_written(k, count);
    prebuilder.give_back(std::move(built->archive));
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

Result<CopiesEnd> write_copies(const SourceJar& source, const platform::Folder& folder,
                               std::uint64_t count, const CopyHooks& hooks,
                               EntryPrecompressor* precompressor, const CopyOptions& options,
                               std::span<const std::uint8_t> jad) {
  // What is allocated outside a copy (its name, the tools) may fail too; the
  // copy in work is dropped as on any failure.
  try {
    Result<CopyNaming> naming = name_source_copies(source, options, jad, count);
    if (!naming) return naming.error();
    const BatchPlan plan{source, folder, std::move(naming).value(), options, jad};
    BuiltInTurn in_turn;
    return write_in_order(plan, count, hooks, in_turn, precompressor);
  } catch (const std::bad_alloc&) {
    return Error(OutOfMemory{});
  }
}

Result<CopiesEnd> write_copies_ahead(const SourceJar& source, const platform::Folder& folder,
                                     std::uint64_t count, const CopyHooks& hooks,
                                     CopyPrebuilder& prebuilder, const CopyOptions& options,
                                     std::span<const std::uint8_t> jad) {
  try {
    Result<CopyNaming> naming = name_source_copies(source, options, jad, count);
    if (!naming) return naming.error();
    const BatchPlan plan{source, folder, std::move(naming).value(), options, jad};
    return write_in_order(plan, count, hooks, prebuilder, nullptr);
  } catch (const std::bad_alloc&) {
    return Error(OutOfMemory{});
  }
}

}  // namespace jar
