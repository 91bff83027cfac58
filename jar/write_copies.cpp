#include "jar/write_copies.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "jar/decode_entry_for_copy.h"
#include "jar/copy_name.h"
#include "jar/deflater.h"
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

// Keeps the helpers on one copy's entries for as long as their reader is open.
class CopyInWork {
 public:
  CopyInWork(EntriesAhead* ahead, const ZipReader& reader, const ManifestEdit& edit)
      : ahead_(ahead) {
    if (ahead_) ahead_->begin_copy(reader, edit);
  }
  ~CopyInWork() {
    if (ahead_) ahead_->end_copy();
  }
  CopyInWork(const CopyInWork&) = delete;
  CopyInWork& operator=(const CopyInWork&) = delete;

 private:
  EntriesAhead* ahead_;
};

// The calling thread's tools, kept for the whole call: its compressor, the
// buffer that takes the contents of the entries it makes itself, and the
// buffer of the last copy's archive, which the next copy writes over. Fresh
// memory for every archive would cost a page fault per page per copy.
struct Builder {
  Deflater deflater;
  ByteBuffer contents;
  ByteBuffer archive;
};

// An archive buffer this large is let go after its copy: kept, it would stand
// beside the next copy's read buffers and raise the peak memory by its size,
// and at that size its page faults are few beside the work of filling it.
constexpr std::size_t kKeepArchiveBelow = BufferAllocator<std::uint8_t>::kLargeBytes;

// How building one copy ended when nothing failed.
enum class Built {
  Whole,    // the archive is in builder.archive
  Stopped,  // a stop was asked for before its last entry
};

// Builds copy `edit.copy_name` of the source archive in memory, into
// builder.archive, and says whether it left signature files out. The source
// is opened and read afresh; it is closed when the reader goes.
Result<Built> build_copy(const SourceJar& source, const ManifestEdit& edit,
                             Builder& builder, EntriesAhead* ahead, const CopyHooks& hooks,
                             bool& signature_left_out) {
  auto file = platform::File::open_read(source.path);
  if (!file) return os_failure(file.error());
  // The name may stand for something else by now; only a regular file is read.
  auto regular = file->is_regular();
  if (!regular) return os_failure(regular.error());
  if (!*regular) return Error(Refusal{"the source is not a regular file"});
  auto opened = file->stamp();
  if (!opened) return os_failure(opened.error());
  Result<Ok> same = source.is(*opened);
  if (!same) return same.error();
  Result<ZipReader> reader = ZipReader::open(std::move(file).value());
  if (!reader) return reader.error();

  ZipWriter writer(builder.deflater, std::move(builder.archive));
  // A copy comes out about as large as its source.
  writer.reserve(static_cast<std::size_t>(reader->file_size() + reader->file_size() / 8));
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < reader->size(); ++i) names.emplace_back(reader->entry(i).name);
  const std::vector<bool> left_out = signature_files(names);
  signature_left_out = std::find(left_out.begin(), left_out.end(), true) != left_out.end();
  CopyInWork work(ahead, reader.value(), edit);
  for (std::size_t i = 0; i < reader->size(); ++i) {
    if (stop_requested(hooks)) return Built::Stopped;
    const std::string& entry_name = reader->entry(i).name;
    std::optional<Result<CompressedEntry>> made;
    // Taken even when left out, so that the helpers go on in order.
    if (ahead) made = ahead->take(i, builder.deflater);
    if (left_out[i]) continue;
    // Each entry carries the moment it was written.
    Result<Ok> added = Ok{};
    if (made) {
      if (!*made) return made->error();
      added = writer.add_compressed(entry_name, platform::utc_now(), made->value());
    } else {
      Result<Ok> read = decode_entry_for_copy(reader.value(), i, edit, builder.contents);
      if (!read) return read.error();
      added = writer.add_entry(entry_name, platform::utc_now(), builder.contents);
    }
    if (!added) return added.error();
  }
  Result<ByteBuffer> finished = writer.finish();
  if (!finished) return finished.error();
  builder.archive = std::move(finished).value();
  return Built::Whole;
}

// Puts a built copy into the folder: its JAR and, with a JAD, its JAD, both
// written in full before either is named, and named only while the source is
// still the one noted. A JAD that cannot take its name takes the JAR's away.
Result<Ok> put_copy(const SourceJar& source, const platform::Folder& folder, const std::string& copy,
                    std::span<const std::uint8_t> archive,
                    const std::optional<std::vector<std::uint8_t>>& jad) {
  const std::string jar_name = copy + ".jar";
  Result<StagedFile> staged_jar = StagedFile::write(folder, archive);
  if (!staged_jar) return staged_jar.error();
  std::optional<StagedFile> staged_jad;
  if (jad) {
    Result<StagedFile> staged = StagedFile::write(folder, *jad);
    if (!staged) return staged.error();
    staged_jad.emplace(std::move(staged).value());
  }
  Result<Ok> same = source.unchanged();
  if (!same) return same;
  Result<Ok> named = staged_jar->name(jar_name);
  if (!named || !staged_jad) return named;
  named = staged_jad->name(copy + ".jad");
  // The JAR alone is no copy; the first failure is the one to report.
  if (!named) (void)folder.remove(jar_name);
  return named;
}

// The copies one after the other; memory that cannot be had throws.
Result<CopiesEnd> write_all(const SourceJar& source, const platform::Folder& folder,
                            std::uint64_t count, const CopyHooks& hooks, EntriesAhead* ahead,
                            const CopyOptions& options, std::span<const std::uint8_t> jad) {
  const std::string stem = source_stem(source.path);
  const bool jad_signed = options.jad && has_signature_attribute(jad);
  Builder builder;
  for (std::uint64_t done = 0; done < count; ++done) {
    const std::uint64_t k = done + 1;
    if (stop_requested(hooks)) return CopiesEnd::Stopped;
    const ManifestEdit edit{copy_name(stem, k), options.label};
    bool signature_left_out = false;
    Result<Built> built = build_copy(source, edit, builder, ahead, hooks, signature_left_out);
    if (!built) return built.error();
    if (*built == Built::Stopped) return CopiesEnd::Stopped;
    const ByteBuffer& archive = builder.archive;
    std::optional<std::vector<std::uint8_t>> copy_jad;
    if (options.jad) {
      const std::string jar_file_name = edit.copy_name + ".jar";
      const JadEdit jad_edit{edit.copy_name, jar_file_name, archive.size(), options.label};
      copy_jad = rewrite_jad(jad, jad_edit);
    }
    Result<Ok> written = put_copy(source, folder, edit.copy_name, archive, copy_jad);
    if (!written) return written.error();
    if (archive.capacity() >= kKeepArchiveBelow) builder.archive = ByteBuffer();
    if ((signature_left_out || jad_signed) && hooks.signature_left_out) hooks.signature_left_out();
    if (hooks.copy_written) hooks.copy_written(k, count);
    platform::yield_thread();
  }
  return CopiesEnd::AllWritten;
}

}  // namespace

Result<CopiesEnd> write_copies(const SourceJar& source, const platform::Folder& folder,
                               std::uint64_t count, const CopyHooks& hooks, EntriesAhead* ahead,
                               const CopyOptions& options, std::span<const std::uint8_t> jad) {
  // The one place where running out of memory becomes an error: any
  // allocation of a copy may fail (the reader's buffers, a decoder, the
  // compressor, the archive buffer's growth), and the copy in work is dropped
  // as on any other failure.
  try {
    return write_all(source, folder, count, hooks, ahead, options, jad);
  } catch (const std::bad_alloc&) {
    return Error(OutOfMemory{});
  }
}

}  // namespace jar
