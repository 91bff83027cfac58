/*
 * Tells whether an archive holds what a copy of the source holds by walking both central
 * directories in step, passing over the source's signature files, which read() marks from the full
 * list of names.
 */
#include "copies/copy_of_source.h"

#include <cstddef>
#include <string_view>
#include <utility>

#include "copies/file_source.h"
#include "midlet/manifest.h"
#include "midlet/signature_files.h"

namespace jar {

Result<SourceContents> SourceContents::read(const SourceJar& source) {
  Result<ZipReader> reader = source.open();
  if (!reader) return reader.error();
  std::vector<std::string_view> names;
  names.reserve(reader->size());
  for (std::size_t i = 0; i < reader->size(); ++i) names.emplace_back(reader->entry(i).name);
  std::vector<bool> left_out = signature_files(names);
  return SourceContents(std::move(reader).value(), std::move(left_out));
}

bool SourceContents::is_copied_in(platform::File file) const {
  Result<ZipReader> copy = ZipReader::open(file_source(std::move(file)));
  if (!copy) return false;
  // Counts the copy's entries while i counts the source's: if entry 1 of three is left out, source
  // entry 2 is compared with copy entry 1.
  std::size_t next = 0;
  for (std::size_t i = 0; i < source_.size(); ++i) {
    if (left_out_[i]) continue;
    if (next == copy->size()) return false;
    const ZipEntry& kept = source_.entry(i);
    const ZipEntry& found = copy->entry(next++);
    if (found.name != kept.name) return false;
    if (is_manifest_entry(kept.name)) continue;
    if (found.crc32 != kept.crc32 || found.uncompressed_size != kept.uncompressed_size) return false;
  }
  // Entries beyond the expected ones also rule the file out.
  return next == copy->size();
}

}  // namespace jar
