#pragma once

#include <cstddef>
#include <string>

#include "jar/byte_buffer.h"
#include "jar/error.h"
#include "jar/midlet_label.h"
#include "jar/zip_reader.h"

namespace jar {

// What a copy's manifest gets: its MIDlet-Name lines carry `midlet_name`,
// and with `labels` so do the labels of its MIDlet-<n> attributes.
struct ManifestEdit {
  std::string midlet_name;
  const MidletLabels* labels = nullptr;
};

// An entry's contents as a copy holds them, into `contents`: decoded, and
// rewritten when it is the manifest.
Result<Ok> decode_entry_for_copy(const ZipReader& reader, std::size_t index, const ManifestEdit& edit,
                                 ByteBuffer& contents);

}  // namespace jar
