/*
 * Makes a batch's copies in order, compressing shared entries once. make() sends copy 1 to
 * build_first(), which fills first_ with the archive and a record of each kept entry, and later
 * copies to assemble(), which walks those records and writes afresh only what differs per copy.
 * The resulting pieces point into first_.archive, so that buffer must stay unchanged while the run
 * makes copies.
 */
#include "copies/copy_run.h"

#include <cassert>
#include <utility>

#include "midlet/jad.h"

namespace jar {
namespace {

// A buffer this large goes back to the system once copy 1 is built: the
// copies after it decode only their manifests.
constexpr std::size_t kKeepBelow = BufferAllocator<std::uint8_t>::kLargeBytes;

}  // namespace

CopyRun::CopyRun(std::function<Result<ZipReader>()> open_source, CopyNaming naming, const CopyOptions& options,
                 std::span<const std::uint8_t> jad)
    : open_source_(std::move(open_source)), naming_(std::move(naming)), options_(options), jad_(jad) {}

Result<bool> CopyRun::make(std::uint64_t k, const ArchiveSteps& steps, MadeCopy& copy) {
  assert(k == made_ + 1);
  Result<bool> made = k == 1 ? build_first(steps, copy) : assemble(k, steps, copy);
  // A failure or a stop returns before made_ moves on, so made_ counts finished copies only.
  if (!made || !*made) return made;
  made_ = k;
  copy.signature_left_out = first_.signature_left_out;
  copy.jad.reset();
  if (options_.jad) {
    // The JAD comes after the JAR because it is given the finished JAR's size.
    copy.jad = copy_jad(jad_, naming_, k, copy.jar.size);
    copy.signature_left_out = copy.signature_left_out || has_signature_attribute(jad_);
  }
  return true;
}

Result<bool> CopyRun::build_first(const ArchiveSteps& steps, MadeCopy& copy) {
  Result<ZipReader> source = open_source_();
  if (!source) return source.error();
  Result<Ok> built = build_archive(*source, CopyEdit(*source, naming_, 1), tools_, steps, first_);
  // Swapping with an empty buffer frees the memory, which clear() would not; it happens before the
  // checks, so a failed build releases it too.
  if (tools_.contents.capacity() >= kKeepBelow) ByteBuffer().swap(tools_.contents);
  if (!built) return built.error();
  if (!first_.complete) return false;
  copy.jar = ArchivePieces{};
  copy.jar.size = first_.archive.size();
  copy.jar.pieces.emplace_back(first_.archive.data(), first_.archive.size());
  return true;
}

Result<bool> CopyRun::assemble(std::uint64_t k, const ArchiveSteps& steps, MadeCopy& copy) {
  Result<ZipReader> source = open_source_();
  if (!source) return source.error();
  const CopyEdit edit(naming_, k);
  // The pieces of the copy before let go of their own bytes, which this
  // copy's writer writes over.
  ZipWriter writer(tools_.deflater, std::move(copy.jar.own));
  // The old pieces may still point at the buffer just handed to the writer, so they are dropped
  // before anything is written; a failure or stop below then leaves no stale pieces behind.
  copy.jar = ArchivePieces{};
  writer.reserve(0, first_.kept.size());
  const UtcTime now = steps.now();
  for (const KeptEntry& kept : first_.kept) {
    // The same source as copy 1's: its opening refuses any other.
    assert(kept.index < source->size());
    const ZipEntry& entry = source->entry(kept.index);
    Result<Ok> added = Ok{};
    if (kept.per_copy) {
      // Asked only before entries that need decoding and compressing; shared ones just refer to
      // bytes already made.
      if (steps.stop && steps.stop()) return false;
      Result<std::span<const std::uint8_t>> contents = decode_entry_for_copy(*source, kept.index, edit, tools_);
      if (!contents) return contents.error();
      added = writer.add_entry(entry.name, now, *contents);
      let_go_of_manifest(tools_);
    } else {
      // With data_offset 100 and compressed_size 40, this views bytes 100 to 139 of copy 1's
      // archive, already compressed, so add_raw takes the recorded CRC-32 and decoded size along.
      const std::span<const std::uint8_t> data(first_.archive.data() + kept.written.data_offset,
                                               kept.written.compressed_size);
      added = writer.add_raw(entry.name, now, RawEntry{data, kept.written.crc32, kept.written.uncompressed_size});
    }
    if (!added) return added.error();
  }
  Result<ArchivePieces> finished = writer.finish_pieces();
  if (!finished) return finished.error();
  copy.jar = std::move(finished).value();
  return true;
}

}  // namespace jar
