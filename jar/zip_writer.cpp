#include "jar/zip_writer.h"

#include <libdeflate.h>

namespace jar {
namespace {

constexpr std::uint64_t kMax32 = 0xFFFFFFFF;
constexpr std::size_t kMaxNameBytes = 0xFFFF;
constexpr int kDeflateLevel = 6;

// One empty final block with fixed Huffman codes: the Deflate stream of no
// bytes. libdeflate writes an empty stored block instead, which is longer.
constexpr std::uint8_t kEmptyDeflate[] = {0x03, 0x00};

Error large_file() { return IoError::fixed("Large file option has not been set"); }

}  // namespace

ZipWriter::ZipWriter() : compressor_(libdeflate_alloc_compressor(kDeflateLevel)) {}

ZipWriter::~ZipWriter() { libdeflate_free_compressor(compressor_); }

Result<Ok> ZipWriter::add_entry(std::string_view name, const platform::UtcTime& mtime,
                                std::span<const std::uint8_t> contents) {
  if (closed_) return Error(IoError::fixed("archive writer is closed"));
  if (compressor_ == nullptr) return Error(IoError::out_of_memory());
  if (name.size() > kMaxNameBytes) return Error(IoError::fixed("File name is too long"));
  if (contents.size() > kMax32) {
    closed_ = true;
    return large_file();
  }

  ZipEntryRecord entry;
  entry.name = std::string(name);
  entry.modified = dos_date_time(mtime);
  entry.header_offset = buffer_.size();
  put_local_header(buffer_, entry);

  const std::size_t data_start = buffer_.size();
  put_deflated(contents);
  entry.compressed_size = buffer_.size() - data_start;
  if (entry.compressed_size > kMax32) {
    closed_ = true;
    return large_file();
  }
  entry.crc32 = libdeflate_crc32(0, contents.data(), contents.size());
  entry.uncompressed_size = contents.size();
  patch_local_header(buffer_, entry);
  entries_.push_back(std::move(entry));
  return Ok{};
}

void ZipWriter::put_deflated(std::span<const std::uint8_t> contents) {
  if (contents.empty()) {
    buffer_.insert(buffer_.end(), std::begin(kEmptyDeflate), std::end(kEmptyDeflate));
    return;
  }
  const std::size_t start = buffer_.size();
  const std::size_t bound = libdeflate_deflate_compress_bound(compressor_, contents.size());
  buffer_.resize(start + bound);
  // With the bound reserved the compressor cannot run out of room.
  const std::size_t written = libdeflate_deflate_compress(compressor_, contents.data(), contents.size(),
                                                          buffer_.data() + start, bound);
  buffer_.resize(start + written);
}

Result<std::vector<std::uint8_t>> ZipWriter::finish() {
  if (closed_) return Error(IoError::fixed("archive writer is closed"));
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
