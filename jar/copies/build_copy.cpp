/*
 * Turns a source archive held in memory into a renamed copy. build_copy opens a reader, makes a
 * CopyEdit that says what changes, and has build_archive take the entries one by one through
 * decode_entry_for_copy into a ZipWriter; the JAD comes last because it needs the finished JAR's
 * size. name_copies_of runs beforehand to get the naming from the source's manifest. The steps
 * share the buffers in CopyTools, so one entry must be written before the next is decoded.
 * Failures travel as Result values, and the two entry points turn std::bad_alloc into one.
 */
#include "copies/build_copy.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "midlet/jad.h"
#include "midlet/manifest.h"
#include "midlet/signature_files.h"
#include "platform/fs.h"
#include "zip/byte_source.h"
#include "zip/zip_writer.h"

namespace jar {
namespace {

std::vector<bool> left_out_of(const ZipReader& source) {
  std::vector<std::string_view> names;
  names.reserve(source.size());
  for (std::size_t i = 0; i < source.size(); ++i) names.emplace_back(source.entry(i).name);
  return signature_files(names);
}

Result<ZipReader> open_bytes(std::span<const std::uint8_t> source) {
  return ZipReader::open(std::make_unique<MemorySource>(source));
}

}  // namespace

Result<std::optional<std::vector<std::uint8_t>>> manifest_of(const ZipReader& source) {
  // As Java's JarFile: the name spelled exactly, else the first in another
  // letter case. A root MANIFEST.MF is rewritten in a copy but read by nobody.
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const std::string_view name = source.entry(i).name;
    if (name == "META-INF/MANIFEST.MF") {
      found = i;
      break;
    }
    // A loose match is only remembered and the search goes on: with meta-inf/manifest.mf at 0 and
    // the exact spelling at 3, the result is 3.
    if (!found && is_jar_manifest(name)) found = i;
  }
  // No manifest is a success with an empty value, unlike a manifest that cannot be read.
  if (!found) return std::optional<std::vector<std::uint8_t>>();
  ByteBuffer contents;
  Result<Ok> read = source.read_into(*found, contents);
  if (!read) return read.error();
  // The two vector types have different allocators, so the bytes are copied; they cannot be moved.
  return std::optional<std::vector<std::uint8_t>>(std::in_place, contents.begin(), contents.end());
}

// build_archive needs an edit made here: it indexes left_out by source entry, and the other
// constructor leaves that empty.
CopyEdit::CopyEdit(const ZipReader& source, const CopyNaming& naming, std::uint64_t k) : CopyEdit(naming, k) {
  left_out = left_out_of(source);
}

// The label pointer and the lambda refer to naming itself, so naming must outlive the edit; k is
// held by value.
CopyEdit::CopyEdit(const CopyNaming& naming, std::uint64_t k)
    : midlet_name(naming.midlet_name(k)),
      labels(naming.labels ? &*naming.labels : nullptr),
      localised_name([&naming, k](std::string_view attribute, std::string_view own) {
        return naming.localised_name(k, attribute, own);
      }) {}

bool CopyEdit::leaves_signature_out() const {
  return std::find(left_out.begin(), left_out.end(), true) != left_out.end();
}

Result<std::span<const std::uint8_t>> decode_entry_for_copy(const ZipReader& source, std::size_t index,
                                                            const CopyEdit& edit, CopyTools& tools) {
  Result<Ok> read = source.read_into(index, tools.contents, tools.inflater);
  if (!read) return read.error();
  if (!is_manifest_entry(source.entry(index).name)) return std::span<const std::uint8_t>(tools.contents);
  write_copy_manifest(tools.contents, edit.midlet_name, edit.localised_name, edit.labels, tools.manifest);
  // The decoded manifest goes before its copy is compressed: two of them at
  // once, never three.
  ByteBuffer().swap(tools.contents);
  return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(tools.manifest.data()),
                                       tools.manifest.size());
}

// Swapping with an empty string gives the memory back, where clear() may keep the capacity. A span
// of the manifest from decode_entry_for_copy ends here.
void let_go_of_manifest(CopyTools& tools) { std::string().swap(tools.manifest); }

Result<Ok> build_archive(const ZipReader& source, const CopyEdit& edit, CopyTools& tools, const ArchiveSteps& steps,
                         CopyArchive& built) {
  ZipWriter writer(tools.deflater, std::move(tools.archive));
  // A copy comes out about as large as its source.
  writer.reserve(static_cast<std::size_t>(source.file_size() + source.file_size() / 8), source.size());
  built.signature_left_out = edit.leaves_signature_out();
  built.kept.reserve(source.size());
  for (std::size_t i = 0; i < source.size(); ++i) {
    // A stop is not an error: the result is Ok and built.complete stays false, which the caller
    // has to check.
    if (steps.stop && steps.stop()) return Ok{};
    if (edit.left_out[i]) continue;
    const ZipEntry& entry = source.entry(i);
    built.largest_entry = std::max(built.largest_entry, entry.uncompressed_size);
    Result<std::span<const std::uint8_t>> contents = decode_entry_for_copy(source, i, edit, tools);
    if (!contents) return contents.error();
    const bool manifest = is_manifest_entry(entry.name);
    // A source may hold more than one manifest entry, such as a root MANIFEST.MF beside the one in
    // META-INF, so the largest is kept.
    if (manifest) built.manifest_bytes = std::max<std::uint64_t>(built.manifest_bytes, contents->size());
    // Each entry carries the moment it was written.
    Result<Ok> added = writer.add_entry(entry.name, steps.now(), *contents);
    // This comes before the error check, so the manifest is freed on failure too; its contents
    // must not be read afterwards.
    if (manifest) let_go_of_manifest(tools);
    if (!added) return added.error();
    // i counts the source's entries, so it runs ahead of the position in kept once an entry is
    // left out.
    built.kept.push_back(KeptEntry{i, manifest, writer.last_entry()});
    if (!manifest) built.shared_bytes += built.kept.back().written.compressed_size;
  }
  // The records of the source's entries and of the copy's are held all along.
  built.record_bytes = source.record_bytes() + writer.record_bytes() + built.kept.capacity() * sizeof(KeptEntry);
  Result<ByteBuffer> finished = writer.finish();
  if (!finished) return finished.error();
  built.archive = std::move(finished).value();
  built.complete = true;
  return Ok{};
}

std::vector<std::uint8_t> copy_jad(std::span<const std::uint8_t> jad, const CopyNaming& naming, std::uint64_t k,
                                   std::uint64_t jar_size) {
  // The edit views these names: they must outlive it.
  const std::string jar_file_name = naming.file_name(k) + ".jar";
  const std::string midlet_name = naming.midlet_name(k);
  const JadEdit edit{midlet_name, jar_file_name, jar_size, naming.labels ? &*naming.labels : nullptr,
                     [&naming, k](std::string_view attribute, std::string_view own) {
                       return naming.localised_name(k, attribute, own);
                     }};
  return rewrite_jad(jad, edit);
}

Result<CopyNaming> name_copies_of(const std::string& source_path, std::span<const std::uint8_t> source,
                                  const CopyOptions& options, std::span<const std::uint8_t> jad,
                                  std::uint64_t count) {
  try {
    Result<ZipReader> reader = open_bytes(source);
    if (!reader) return reader.error();
    Result<std::optional<std::vector<std::uint8_t>>> manifest = manifest_of(*reader);
    if (!manifest) return manifest.error();
    std::optional<std::span<const std::uint8_t>> bytes;
    // The span views the local manifest, which lives until name_copies returns.
    if (manifest->has_value()) bytes.emplace(**manifest);
    return name_copies(platform::file_name_of(source_path), options, bytes, jad, count);
  } catch (const std::bad_alloc&) {
    return Error(OutOfMemory{});
  }
}

Result<CopyFiles> build_copy(std::span<const std::uint8_t> source, std::uint64_t k, const CopyNaming& naming,
                             const CopyOptions& options, std::span<const std::uint8_t> jad, const UtcTime& mtime) {
  try {
    Result<ZipReader> reader = open_bytes(source);
    if (!reader) return reader.error();
    CopyTools tools;
    CopyArchive built;
    // Each entry gets the same time, and the empty stop means the build never ends early.
    const ArchiveSteps steps{[&mtime] { return mtime; }, {}};
    Result<Ok> done = build_archive(*reader, CopyEdit(*reader, naming, k), tools, steps, built);
    if (!done) return done.error();
    CopyFiles files{std::move(built.archive), std::nullopt, built.signature_left_out};
    if (options.jad) {
      files.jad = copy_jad(jad, naming, k, files.jar.size());
      // A JAD with signature attributes marks the copy as unsigned even when the JAR had no
      // signature files.
      files.signature_left_out = files.signature_left_out || has_signature_attribute(jad);
    }
    return files;
  } catch (const std::bad_alloc&) {
    return Error(OutOfMemory{});
  }
}

}  // namespace jar
