#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "midlet/copy_naming.h"
#include "midlet/localised_names.h"
#include "zip/byte_buffer.h"
#include "zip/deflater.h"
#include "zip/error.h"
#include "zip/inflate.h"
#include "zip/utc_time.h"
#include "zip/zip_reader.h"
#include "zip/zip_writer.h"

namespace jar {

// One copy of a source, built alone from the source's bytes in memory, on
// the calling thread, touching no file: the copy's JAR and, with
// options.jad, its JAD. A batch's copies are built by the same steps, below.

// What one copy's files are.
struct CopyFiles {
  ByteBuffer jar;
  // With options.jad: the source's JAD made into the copy's (rewrite_jad).
  std::optional<std::vector<std::uint8_t>> jad;
  // The copy leaves the source's signature out (its signature files, or its
  // JAD's signature attributes): it is unsigned.
  bool signature_left_out = false;
};

// The naming of a batch of `count` copies of the source whose bytes are
// `source` and whose file is called `source_path` (its stem names the
// copies): name_copies, from the source's manifest, with what reading it may
// fail with besides.
Result<CopyNaming> name_copies_of(const std::string& source_path, std::span<const std::uint8_t> source,
                                  const CopyOptions& options, std::span<const std::uint8_t> jad,
                                  std::uint64_t count);

// Copy k of the source whose bytes are `source`, named by `naming` (from
// name_copies_of with the same options and JAD), its entries stamped `mtime`.
// `jad` is the source's JAD, used with options.jad. Memory that cannot be had
// fails the copy with "out of memory".
Result<CopyFiles> build_copy(std::span<const std::uint8_t> source, std::uint64_t k, const CopyNaming& naming,
                             const CopyOptions& options, std::span<const std::uint8_t> jad, const UtcTime& mtime);

// The steps of a copy, which a batch's run of copies (copy_run.h) takes.

// The manifest of an archive that decides the copies' names, labels and
// notes, decoded: META-INF/MANIFEST.MF as Java finds it (is_jar_manifest, the
// exact spelling first); nothing when the archive has none.
Result<std::optional<std::vector<std::uint8_t>>> manifest_of(const ZipReader& source);

// What a run builds its copies with: its compressor and decompressor, the
// buffer that takes each entry's contents, the manifest rewritten, and the
// buffer its archive is written over.
struct CopyTools {
  Deflater deflater;
  WholeInflater inflater;
  ByteBuffer contents;
  std::string manifest;
  ByteBuffer archive;
};

// What copy k makes of its source's entries: the MIDlet-Name its manifest
// carries, its localised names, with --label the labels, and the entries it
// leaves out (the signature files the new name invalidates).
struct CopyEdit {
  std::string midlet_name;
  const MidletLabels* labels = nullptr;
  LocalisedName localised_name;
  std::vector<bool> left_out;  // one per entry of the source

  CopyEdit(const ZipReader& source, const CopyNaming& naming, std::uint64_t k);
  // Copy k's names alone, for entries whose leaving out is decided already.
  CopyEdit(const CopyNaming& naming, std::uint64_t k);
  bool leaves_signature_out() const;
};

// Entry `index` of the source as the copy holds it: decoded into
// tools.contents, or when it is the manifest, rewritten into tools.manifest,
// the decoded one let go. Valid until the next call; let_go_of_manifest
// frees what a manifest took.
Result<std::span<const std::uint8_t>> decode_entry_for_copy(const ZipReader& source, std::size_t index,
                                                            const CopyEdit& edit, CopyTools& tools);
void let_go_of_manifest(CopyTools& tools);

// What building one archive asks of its caller.
struct ArchiveSteps {
  // Each entry's time, asked as it is written.
  std::function<UtcTime()> now;
  // Asked before each entry; true ends the build, its archive incomplete.
  std::function<bool()> stop;
};

// One entry a copy keeps, as copy 1 holds it: the source entry it comes
// from, whether every copy rewrites it (the manifest), and where its data
// stands in copy 1's archive.
struct KeptEntry {
  std::size_t index = 0;
  bool per_copy = false;
  WrittenEntry written;
};

// One copy's archive in memory.
struct CopyArchive {
  bool complete = false;  // false when a stop came before its end
  ByteBuffer archive;
  bool signature_left_out = false;  // its signature files are left out
  // The entries it keeps, in order.
  std::vector<KeptEntry> kept;
  // The Deflate data of the kept entries that every copy shares.
  std::uint64_t shared_bytes = 0;
  // Its largest entry, decoded.
  std::uint64_t largest_entry = 0;
  // Its manifest, rewritten.
  std::uint64_t manifest_bytes = 0;
  // The records of the source's entries and of its own.
  std::uint64_t record_bytes = 0;
};

// Builds the copy's archive into built.archive with tools.deflater, over the
// memory of tools.archive: the source's entries in order, each decoded,
// rewritten when it is the manifest, and compressed again, the left-out ones
// skipped.
Result<Ok> build_archive(const ZipReader& source, const CopyEdit& edit, CopyTools& tools, const ArchiveSteps& steps,
                         CopyArchive& built);

// The source's JAD made into copy k's, for a JAR of `jar_size` bytes.
std::vector<std::uint8_t> copy_jad(std::span<const std::uint8_t> jad, const CopyNaming& naming, std::uint64_t k,
                                   std::uint64_t jar_size);

}  // namespace jar
