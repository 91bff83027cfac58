#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "jar/copy_naming.h"
#include "jar/copy_options.h"
#include "jar/copy_prebuilder.h"
#include "jar/entry_precompressor.h"
#include "jar/error.h"
#include "jar/source_jar.h"
#include "platform/folder.h"

namespace jar {

// What the caller learns and decides while the copies are written.
struct CopyHooks {
  // Called after copy k of n has been written to its file.
  std::function<void(std::uint64_t k, std::uint64_t n)> copy_written;
  // Asked between entries and between copies; true stops the batch early and
  // leaves no file for the unfinished copy. With write_copies_ahead it is
  // asked on the builder threads too, so it must be safe on any thread.
  std::function<bool()> stop_requested;
  // Called before copy_written for a copy that leaves the source's signature
  // out (its signature files, or its JAD's signature attributes): the copy
  // is unsigned.
  std::function<void()> signature_left_out;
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
// `precompressor`, when given, makes entries ahead of the calling thread (on
// other threads); without it the calling thread makes every entry. The copies
// come out the same either way. Each copy takes its names only once its bytes
// are flushed, and before the next copy is begun: after a stop or a failure,
// exactly the whole copies 1..k are there.
//
// With options.label the manifest's MIDlet-<n> labels become the copy's name
// too. With options.jad, `jad` is the source's JAD, read before the batch:
// each copy gets "<stem>-<k>.jad" made from it (rewrite_jad). The JAR and
// the JAD are both written in full before either takes its name, and a JAD
// that cannot take its name takes the JAR's away again: a copy is both files
// or neither.
Result<CopiesEnd> write_copies(const SourceJar& source, const platform::Folder& folder,
                               std::uint64_t count, const CopyHooks& hooks,
                               EntryPrecompressor* precompressor = nullptr,
                               const CopyOptions& options = {},
                               std::span<const std::uint8_t> jad = {});

// The same copies, each built by `prebuilder` (ahead, on other threads) and
// written out, flushed and named by the calling thread in order: copy k+1's
// files are begun only after copy k is named and reported. After a stop or a
// failure exactly the whole copies 1..k are there, as with write_copies. As
// the copies after the one being written are read ahead, a source that
// becomes unreadable part way may fail a later copy than it would one at a
// time; every copy before the failing one is written and named.
Result<CopiesEnd> write_copies_ahead(const SourceJar& source, const platform::Folder& folder,
                                     std::uint64_t count, const CopyHooks& hooks,
                                     CopyPrebuilder& prebuilder, const CopyOptions& options = {},
                                     std::span<const std::uint8_t> jad = {});

}  // namespace jar
