#include "zip/deflater.h"

#include <libdeflate.h>

#include <iterator>
#include <new>

#include "zip/zip_format.h"

namespace jar {
namespace {

constexpr int kDeflateLevel = 6;

// One empty final block with fixed Huffman codes: the Deflate stream of no
// bytes. libdeflate writes an empty stored block instead, which is longer.
constexpr std::uint8_t kEmptyDeflate[] = {0x03, 0x00};

Error too_large() { return Error(WriterRefusal{"Large file option has not been set"}); }

}  // namespace

Deflater::Deflater() : compressor_(libdeflate_alloc_compressor(kDeflateLevel)) {
  if (compressor_ == nullptr) throw std::bad_alloc();
}

Deflater::~Deflater() { libdeflate_free_compressor(compressor_); }

Result<Ok> Deflater::append_deflated(std::span<const std::uint8_t> contents, ByteBuffer& out) {
  if (contents.size() > kMax32) return too_large();
  if (contents.empty()) {
    out.insert(out.end(), std::begin(kEmptyDeflate), std::end(kEmptyDeflate));
    return Ok{};
  }
  const std::size_t start = out.size();
  const std::size_t bound = libdeflate_deflate_compress_bound(compressor_, contents.size());
  // Room without zeroing; with the bound reserved the compressor cannot run
  // out of it.
  out.resize(start + bound);
  const std::size_t written = libdeflate_deflate_compress(
      compressor_, contents.data(), contents.size(), out.data() + start, bound);
  out.resize(start + written);
  if (written > kMax32) return too_large();
  return Ok{};
}

}  // namespace jar
