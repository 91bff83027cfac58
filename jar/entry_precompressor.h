#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "jar/decode_entry_for_copy.h"
#include "jar/deflater.h"
#include "jar/error.h"
#include "jar/zip_reader.h"

namespace jar {

// Helpers that read, rewrite and compress entries of the copy in work ahead of
// the thread that appends them to its archive, for instance on other threads.
// write_copies appends the entries in order; for each one it asks take() first
// and makes the entry itself when told to.
class EntryPrecompressor {
 public:
  virtual ~EntryPrecompressor() = default;

  // Opens the work on the entries of one copy, whose manifest gets `edit`.
  // Entries whose `left_out` is true are not in the copy: nobody makes them,
  // and nobody takes them. The reader stays open until end_copy().
  virtual void begin_copy(const ZipReader& reader, const ManifestEdit& edit,
                          const std::vector<bool>& left_out) = 0;
  // Entry `index`, taken in order from 0 over the entries not left out:
  // nothing when the builder is to make it itself, else the compressed entry
  // made ahead (or why that failed). `deflater` is the builder's own, free for
  // use until take() returns.
  virtual std::optional<Result<CompressedEntry>> take(std::size_t index, Deflater& deflater) = 0;
  // Closes the copy: lets go of the reader and drops whatever was made ahead.
  virtual void end_copy() = 0;
};

}  // namespace jar
