#include "jar/deflater.h"

#include <libdeflate.h>

#include <iterator>

namespace jar {
namespace {

constexpr std::uint64_t kMax32 = 0xFFFFFFFF;
constexpr int kDeflateLevel = 6;

// One empty final block with fixed Huffman codes: the Deflate stream of no
// bytes. libdeflate writes an empty stored block instead, which is longer.
constexpr std::uint8_t kEmptyDeflate[] = {0x03, 0x00};

}  // namespace

Deflater::Deflater() : compressor_(libdeflate_alloc_compressor(kDeflateLevel)) {}

Deflater::~Deflater() { libdeflate_free_compressor(compressor_); }

void Deflater::append_deflated(std::span<const std::uint8_t> contents, ByteBuffer& out) {
  if (contents.empty()) {
    out.insert(out.end(), std::begin(kEmptyDeflate), std::end(kEmptyDeflate));
    return;
  }
  const std::size_t start = out.size();
  const std::size_t bound = libdeflate_deflate_compress_bound(compressor_, contents.size());
  // Room without zeroing; with the bound reserved the compressor cannot run
  // out of it.
  out.resize(start + bound);
  const std::size_t written = libdeflate_deflate_compress(
      compressor_, contents.data(), contents.size(), out.data() + start, bound);
  out.resize(start + written);
}

Result<CompressedEntry> compress_entry(Deflater& deflater, std::span<const std::uint8_t> contents) {
  if (!deflater.ok()) return Error(IoError::out_of_memory());
  if (contents.size() > kMax32) return Error(IoError::fixed("Large file option has not been set"));
  CompressedEntry entry;
  deflater.append_deflated(contents, entry.deflated);
  if (entry.deflated.size() > kMax32)
    return Error(IoError::fixed("Large file option has not been set"));
  entry.crc32 = libdeflate_crc32(0, contents.data(), contents.size());
  entry.uncompressed_size = contents.size();
  return entry;
}

}  // namespace jar
