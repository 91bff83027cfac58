#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "copies/source_jar.h"
#include "midlet/copy_naming.h"
#include "platform/folder.h"
#include "zip/error.h"

namespace jar {

// What the caller learns and decides while the copies are written.
struct CopyHooks {
  // Called after copy k of n has been written to its file.
  std::function<void(std::uint64_t k, std::uint64_t n)> copy_written;
  // The one stop question, asked before each copy and between entries; true
  // stops the batch early and leaves no file for the unfinished copies.
  std::function<bool()> stop_requested;
  // Called before copy_written for a copy that leaves the source's signature
  // out (its signature files, or its JAD's signature attributes): the copy
  // is unsigned.
  std::function<void()> signature_left_out;
  // Called once, when copy 1 is built whole in memory and before any file of
  // the batch is written: what must wait until the source is known to copy
  // (clearing the folder of earlier copies). Its failure ends the batch.
  std::function<Result<Ok>()> first_copy_built;
};

// The naming of a batch of `count` copies of the source, from its manifest as
// read now and its JAD (empty without one): name_copies, with what reading
// the manifest may fail with besides.
Result<CopyNaming> name_source_copies(const SourceJar& source, const CopyOptions& options,
                                      std::span<const std::uint8_t> jad, std::uint64_t count);

// How write_copies ended when nothing failed.
enum class CopiesEnd {
  AllWritten,  // every copy is written
  Stopped,     // stop_requested said so; the copies before stay
};

// Writes copies 1..count of the source JAR into the open folder as
// "<stem>-<k>.jar", each with its manifest's MIDlet-Name set to "<stem>-<k>",
// or to the name options.name_template gives it (name_source_copies).
// The first failure ends the call; copies already written stay. Memory that
// cannot be had, anywhere in a copy, is such a failure: "out of memory". So
// is a source that is no longer the file noted when it was found: it is
// checked when it is opened and again before each copy takes its name, so
// that the copies of a batch are all copies of one source.
// A stop is no failure: the call ends with CopiesEnd::Stopped.
//
// The calling thread makes the copies one after another (CopyRun: copy 1
// built from the source, every later copy assembled from it) and writes
// each out, flushes it, names it and reports it, in order: copy k+1 is made
// only after copy k is named, so after a stop or a failure exactly the whole
// copies 1..k are there. The memory held stays below batch_memory_bound
// (copy_memory.h).
// Once the last copy is named, however the call ends, the folder is flushed,
// so that the names reported outlive a power loss.
//
// With options.label the manifest's MIDlet-<n> labels become the copy's name
// too. With options.jad, `jad` is the source's JAD, read before the batch:
// each copy gets "<stem>-<k>.jad" made from it (rewrite_jad). The JAR and
// the JAD are both written in full before either takes its name, and a JAD
// that cannot take its name takes the JAR's away again: a copy is both files
// or neither.
// `naming` is the batch's naming when its caller has settled it already
// (batch::plan_batch); without it the copies are named from the source here
// (name_source_copies).
Result<CopiesEnd> write_copies(const SourceJar& source, const platform::Folder& folder,
                               std::uint64_t count, const CopyHooks& hooks, const CopyOptions& options = {},
                               std::span<const std::uint8_t> jad = {},
                               std::optional<CopyNaming> naming = std::nullopt);

}  // namespace jar
