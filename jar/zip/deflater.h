#pragma once

#include <cstdint>
#include <span>

#include "zip/byte_buffer.h"
#include "zip/error.h"

struct libdeflate_compressor;

namespace jar {

// Raw Deflate at level 6 through libdeflate. The compressor keeps its match
// tables inside, so every thread that compresses needs a Deflater of its own;
// one Deflater serves any number of entries.
class Deflater {
 public:
  // A compressor that cannot be had throws std::bad_alloc, as memory does.
  Deflater();
  ~Deflater();
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Appends the raw Deflate stream of `contents` to `out`. This is where the
  // size limit of the archives we write is checked: contents, or Deflate data,
  // beyond 0xFFFFFFFF bytes would not fit a local header, and fail with "Large
  // file option has not been set" (contents before anything is appended).
  Result<Ok> append_deflated(std::span<const std::uint8_t> contents, ByteBuffer& out);

 private:
  libdeflate_compressor* compressor_;
};

// One entry made ready for an archive apart from it: its Deflate data, the
// CRC-32 and the size of its contents.
struct CompressedEntry {
  std::uint32_t crc32 = 0;
  std::uint64_t uncompressed_size = 0;
  ByteBuffer deflated;
};

// The compress step of an entry, apart from any archive: it touches nothing
// but its arguments, so entries can be compressed on several threads, each
// with its own Deflater. Fails as append_deflated does.
Result<CompressedEntry> compress_entry(Deflater& deflater, std::span<const std::uint8_t> contents);

}  // namespace jar
