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
  if (name.size() > kMaxNameBytes) return Error(WriterRefusal{"File name is too long"});
  return Ok{};
}

ZipEntryRecord& ZipWriter::start_entry(std::string_view name, const UtcTime& mtime) {
  ZipEntryRecord& entry = entries_.emplace_back();
  entry.name = std::string(name);
  entry.modified = dos_date_time(mtime);
  entry.header_offset = buffer_.size();
  put_local_header(buffer_, entry);
  return entry;
}

void ZipWriter::end_entry(ZipEntryRecord& entry, std::size_t data_start, std::uint32_t crc32,
                          std::uint64_t uncompressed_size) {
  entry.compressed_size = buffer_.size() - data_start;
  entry.crc32 = crc32;
  entry.uncompressed_size = uncompressed_size;
  patch_local_header(buffer_, entry);
}

Result<Ok> ZipWriter::add_entry(std::string_view name, const UtcTime& mtime,
                                std::span<const std::uint8_t> contents) {
  Result<Ok> checked = check_entry(name);
  if (!checked) return checked;
  ZipEntryRecord& entry = start_entry(name, mtime);
  const std::size_t data_start = buffer_.size();
  Result<Ok> deflated = deflater_->append_deflated(contents, buffer_);
  if (!deflated) {
    closed_ = true;
    return deflated;
  }
  end_entry(entry, data_start, libdeflate_crc32(0, contents.data(), contents.size()),
            contents.size());
  return Ok{};
}

Result<Ok> ZipWriter::add_compressed(std::string_view name, const UtcTime& mtime,
                                     const CompressedEntry& compressed) {
  Result<Ok> checked = check_entry(name);
  if (!checked) return checked;
  ZipEntryRecord& entry = start_entry(name, mtime);
  const std::size_t data_start = buffer_.size();
  buffer_.insert(buffer_.end(), compressed.deflated.begin(), compressed.deflated.end());
  end_entry(entry, data_start, compressed.crc32, compressed.uncompressed_size);
  return Ok{};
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
  std::uint64_t bytes = entries_.capacity() * sizeof(ZipEntryRecord);
  for (const ZipEntryRecord& entry : entries_) bytes += heap_bytes(entry.name);
  return bytes;
}

Result<ByteBuffer> ZipWriter::finish() {
  if (closed_) return closed();
  closed_ = true;
  const std::uint64_t cd_offset = buffer_.size();
  for (const ZipEntryRecord& entry : entries_) put_central_header(buffer_, entry);
  const std::uint64_t cd_size = buffer_.size() - cd_offset;
  if (needs_zip64_end(entries_.size(), cd_size, cd_offset)) {
    put_zip64_end(buffer_, entries_.size(), cd_size, cd_offset);
    put_zip64_locator(buffer_, cd_offset + cd_size);
  }
  put_end_record(buffer_, entries_.size(), cd_size, cd_offset);
  entries_.clear();
  return std::move(buffer_);
}

}  // namespace jar
