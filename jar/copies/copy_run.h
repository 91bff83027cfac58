#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "copies/build_copy.h"
#include "midlet/copy_naming.h"
#include "zip/error.h"
#include "zip/zip_reader.h"
#include "zip/zip_writer.h"

namespace jar {

// One copy as a run made it, valid until the run makes the next one: its JAR
// in pieces, in order, and with options.jad its JAD.
struct MadeCopy {
  ArchivePieces jar;
  std::optional<std::vector<std::uint8_t>> jad;
  // The copy leaves the source's signature out (its signature files, or its
  // JAD's signature attributes): it is unsigned.
  bool signature_left_out = false;
};

// The copies of one batch, made one after another on the calling thread.
//
// Copy 1 is built from the source entry by entry: each entry read, decoded,
// its CRC-32 checked, the manifest rewritten, compressed at level 6. Its
// archive is kept, with where each entry's data stands in it. Every later
// copy is assembled from it, as Deflate gives the same bytes for the same
// contents: its own local headers with its own time (one reading of the
// clock per copy), the shared entries' data as copy 1 holds it (not copied:
// the copy's pieces point into copy 1's archive), each entry named like a
// manifest read from the source again, rewritten for the copy and
// compressed, and its own central directory and end records. So copy k is,
// byte for byte but for its times, the copy built alone (build_copy).
//
// The source is opened for each copy and let go at its end, as the copy
// needs its directory and its manifest: no file stays open between copies
// (on Windows an open file keeps a deleted name in the folder), and an
// opening that refuses a source changed since it was found ends the batch.
//
// Invariant: copies are made in order, 1 first; a copy after a failed or
// stopped one is never asked for.
class CopyRun {
 public:
  // `open_source` opens the source afresh, the same source every time.
  CopyRun(std::function<Result<ZipReader>()> open_source, CopyNaming naming, const CopyOptions& options,
          std::span<const std::uint8_t> jad);
  CopyRun(const CopyRun&) = delete;
  CopyRun& operator=(const CopyRun&) = delete;

  // Makes copy k into `copy`: k is 1, then each time the one after the copy
  // made last. `steps.now` gives the time of each of copy 1's entries and of
  // every later copy; `steps.stop` is asked between entries. False when a
  // stop came before the copy's end. Memory that cannot be had throws
  // std::bad_alloc.
  Result<bool> make(std::uint64_t k, const ArchiveSteps& steps, MadeCopy& copy);

  const CopyNaming& naming() const { return naming_; }
  // What copy 1 held, once it is made.
  const CopyArchive& first() const { return first_; }

 private:
  Result<bool> build_first(const ArchiveSteps& steps, MadeCopy& copy);
  Result<bool> assemble(std::uint64_t k, const ArchiveSteps& steps, MadeCopy& copy);

  const std::function<Result<ZipReader>()> open_source_;
  const CopyNaming naming_;
  const CopyOptions& options_;
  std::span<const std::uint8_t> jad_;
  CopyTools tools_;
  CopyArchive first_;
  std::uint64_t made_ = 0;
};

}  // namespace jar
