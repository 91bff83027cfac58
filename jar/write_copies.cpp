#include "jar/write_copies.h"

#include <utility>
#include <vector>

#include "jar/copy_name.h"
#include "jar/manifest.h"
#include "jar/output_file.h"
#include "jar/zip_reader.h"
#include "jar/zip_writer.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/thread.h"

namespace jar {
namespace {

Error stopped() { return IoError::fixed("stopped"); }

bool stop_requested(const CopyHooks& hooks) { return hooks.stop_requested && hooks.stop_requested(); }

// Builds copy `name` of the source archive in memory. The source is opened
// and read afresh; it is closed when the reader goes.
Result<std::vector<std::uint8_t>> build_copy(const std::string& source_path, const std::string& name,
                                             const CopyHooks& hooks) {
  auto file = platform::File::open_read(source_path);
  if (!file) return Error(IoError::system(file.error().code));
  Result<ZipReader> reader = ZipReader::open(std::move(file).value());
  if (!reader) return reader.error();

  ZipWriter writer;
  for (std::size_t i = 0; i < reader->size(); ++i) {
    if (stop_requested(hooks)) return stopped();
    Result<std::vector<std::uint8_t>> contents = reader->read(i);
    if (!contents) return contents.error();
    const std::string& entry_name = reader->entry(i).name;
    if (is_manifest_entry(entry_name)) contents = rewrite_manifest(contents.value(), name);
    // Each entry carries the moment it was written.
    Result<Ok> added = writer.add_entry(entry_name, platform::utc_now(), contents.value());
    if (!added) return added.error();
  }
  return writer.finish();
}

}  // namespace

Result<Ok> write_copies(const std::string& source_path, const std::string& output_folder,
                        std::uint64_t count, const CopyHooks& hooks) {
  const std::string stem = source_stem(source_path);
  for (std::uint64_t done = 0; done < count; ++done) {
    const std::uint64_t k = done + 1;
    if (stop_requested(hooks)) return stopped();
    const std::string name = copy_name(stem, k);
    Result<std::vector<std::uint8_t>> archive = build_copy(source_path, name, hooks);
    if (!archive) return archive.error();
    Result<Ok> written = write_output_file(copy_path(output_folder, name), archive.value());
    if (!written) return written;
    if (hooks.copy_written) hooks.copy_written(k, count);
    platform::yield_thread();
  }
  return Ok{};
}

}  // namespace jar
