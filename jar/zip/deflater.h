#pragma once

#include <cstdint>
#include <span>

#include "zip/byte_buffer.h"
#include "zip/error.h"

struct libdeflate_compressor;

namespace jar {

// Raw Deflate at level 6 through libdeflate. The compressor keeps its match
// tables inside, so a Deflater serves one thread; it serves any number of
// entries.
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

}  // namespace jar
