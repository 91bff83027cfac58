/*
 * Decodes an entry into the caller's buffer; a manifest is then edited in a vector of its own and
 * copied back over the buffer.
 */
#include "jar/decode_entry_for_copy.h"

#include <cstdint>
#include <vector>

#include "jar/manifest.h"

namespace jar {

Result<Ok> decode_entry_for_copy(const ZipReader& reader, std::size_t index, const ManifestEdit& edit,
                                 ByteBuffer& contents) {
  Result<Ok> read = reader.read_into(index, contents);
  // A failed read skips the edit, and its error is returned below.
  if (read && is_manifest_entry(reader.entry(index).name)) {
    std::vector<std::uint8_t> manifest = rewrite_manifest(contents, edit.midlet_name);
    if (edit.labels) manifest = relabel_manifest(manifest, edit.midlet_name, *edit.labels);
    contents.assign(manifest.begin(), manifest.end());
  }
  return read;
}

}  // namespace jar
