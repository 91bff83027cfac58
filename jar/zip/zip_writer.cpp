/*
 * Builds a ZIP archive in memory: each entry added appends a local header to the buffer, and
 * finishing appends the directory made from the entries' records. Compressed entries put their
 * data in the same buffer, while raw entries leave only a view and a mark of where it belongs.
 * Archive offsets therefore count buffer bytes plus raw bytes, while header patching uses buffer
 * positions. Finishing, or a failure past the name check, closes the writer to further entries and
 * to finishing.
 */
#include "zip/zip_writer.h"

#include <libdeflate.h>

#include <exception>
#include <utility>

#include "zip/heap_bytes.h"
#include "zip/zip_format.h"

namespace jar {
namespace {

Error closed() { return Error(WriterRefusal{"archive writer is closed"}); }

}  // namespace

ZipWriter::ZipWriter(Deflater& deflater, ByteBuffer buffer)
    : deflater_(&deflater), buffer_(std::move(buffer)) {
  buffer_.clear();
}

Result<Ok> ZipWriter::check_entry(std::string_view name) const {
  if (closed_) return closed();
  // The header stores the name length in 16 bits. This refusal comes before anything is written,
  // so the writer stays open for other entries.
  if (name.size() > kMaxNameBytes) return Error(WriterRefusal{"File name is too long"});
  return Ok{};
}

std::size_t ZipWriter::start_entry(std::string_view name, const UtcTime& mtime) {
  ZipEntryRecord& entry = entries_.emplace_back();
  entry.name = std::string(name);
  entry.modified = dos_date_time(mtime);
  entry.header_offset = position();
  // An index, not a pointer, because the buffer may move as it grows. It falls behind
  // header_offset by the raw bytes added so far.
  const std::size_t header_at = buffer_.size();
  put_local_header(buffer_, entry);
  return header_at;
}

void ZipWriter::end_entry(std::size_t header_at, std::uint64_t compressed_size, std::uint32_t crc32,
                          std::uint64_t uncompressed_size) {
  ZipEntryRecord& entry = entries_.back();
  entry.compressed_size = compressed_size;
  entry.crc32 = crc32;
  entry.uncompressed_size = uncompressed_size;
  patch_local_header(buffer_, header_at, entry);
}

Result<Ok> ZipWriter::add_entry(std::string_view name, const UtcTime& mtime,
                                std::span<const std::uint8_t> contents) {
  Result<Ok> checked = check_entry(name);
  if (!checked) return checked;
  const std::size_t header_at = start_entry(name, mtime);
  const std::size_t data_start = buffer_.size();
  Result<Ok> deflated = deflater_->append_deflated(contents, buffer_);
  if (!deflated) {
    // The header and its record are already in place without complete data, so no archive may be
    // finished from them.
    closed_ = true;
    return deflated;
  }
  end_entry(header_at, buffer_.size() - data_start, libdeflate_crc32(0, contents.data(), contents.size()),
            contents.size());
  return Ok{};
}

Result<Ok> ZipWriter::add_raw(std::string_view name, const UtcTime& mtime, const RawEntry& raw) {
  Result<Ok> checked = check_entry(name);
  if (!checked) return checked;
  // The local header's sizes have 32 bits, as for any entry this writer puts.
  if (raw.deflated.size() > kMax32 || raw.uncompressed_size > kMax32) {
    closed_ = true;
    return Error(WriterRefusal{"Large file option has not been set"});
  }
  const std::size_t header_at = start_entry(name, mtime);
  end_entry(header_at, raw.deflated.size(), raw.crc32, raw.uncompressed_size);
  // The mark is taken after the header, so the data falls between it and the next header. With a
  // 35-byte header and 100 raw bytes, own_end is 35 and the next entry starts at archive offset
  // 135.
  raw_.push_back(RawPiece{buffer_.size(), raw.deflated});
  raw_bytes_ += raw.deflated.size();
  return Ok{};
}

WrittenEntry ZipWriter::last_entry() const {
  // Needs an entry added and the directory not yet put, since that empties the records.
  const ZipEntryRecord& entry = entries_.back();
  return WrittenEntry{entry.header_offset + kLocalHeaderSize + entry.name.size(), entry.compressed_size, entry.crc32,
                      entry.uncompressed_size};
}

void ZipWriter::reserve(std::size_t bytes, std::size_t entries) {
  try {
    buffer_.reserve(bytes);
    entries_.reserve(entries);
  } catch (const std::exception&) {
    // No room to be had up front (bad_alloc, length_error): the buffer grows
    // entry by entry instead.
  }
}

std::uint64_t ZipWriter::record_bytes() const {
  std::uint64_t bytes = entries_.capacity() * sizeof(ZipEntryRecord) + raw_.capacity() * sizeof(RawPiece);
  for (const ZipEntryRecord& entry : entries_) bytes += heap_bytes(entry.name);
  return bytes;
}

void ZipWriter::put_directory() {
  const std::uint64_t cd_offset = position();
  const std::size_t cd_at = buffer_.size();
  for (const ZipEntryRecord& entry : entries_) put_central_header(buffer_, entry);
  const std::uint64_t cd_size = buffer_.size() - cd_at;
  if (needs_zip64_end(entries_.size(), cd_size, cd_offset)) {
    put_zip64_end(buffer_, entries_.size(), cd_size, cd_offset);
    // The ZIP64 end record directly follows the directory, so its offset is the directory's end.
    put_zip64_locator(buffer_, cd_offset + cd_size);
  }
  put_end_record(buffer_, entries_.size(), cd_size, cd_offset);
  entries_.clear();
}

Result<ByteBuffer> ZipWriter::finish() {
  // Read first, because finish_pieces empties raw_.
  const bool all_own = raw_.empty();
  Result<ArchivePieces> pieces = finish_pieces();
  if (!pieces) return pieces.error();
  if (all_own) return std::move(pieces->own);
  ByteBuffer whole;
  whole.reserve(pieces->size);
  for (std::span<const std::uint8_t> piece : pieces->pieces) whole.insert(whole.end(), piece.begin(), piece.end());
  return whole;
}

Result<ArchivePieces> ZipWriter::finish_pieces() {
  if (closed_) return closed();
  closed_ = true;
  put_directory();
  ArchivePieces archive;
  // Taken after the directory is put and before the buffer is moved out.
  archive.size = position();
  // At most one run of own bytes and one data view per raw entry, plus the closing run with the
  // directory.
  archive.pieces.reserve(2 * raw_.size() + 1);
  std::size_t own_start = 0;
  for (const RawPiece& raw : raw_) {
    if (raw.own_end > own_start) archive.pieces.emplace_back(buffer_.data() + own_start, raw.own_end - own_start);
    if (!raw.data.empty()) archive.pieces.push_back(raw.data);
    own_start = raw.own_end;
  }
  if (buffer_.size() > own_start) archive.pieces.emplace_back(buffer_.data() + own_start, buffer_.size() - own_start);
  // The views point into the buffer's memory, which moves along with it.
  archive.own = std::move(buffer_);
  raw_.clear();
  return archive;
}

}  // namespace jar
