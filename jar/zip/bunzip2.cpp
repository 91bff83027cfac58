/*
 * Wraps libbz2 as a Decoder for a single bzip2 stream. make_bunzip2 hands out a decoder only after
 * start has succeeded; the caller then repeats step, which moves both spans past what the library
 * used, until it returns true. If the input runs out first, the caller reports it through
 * input_ended, which here is always an error.
 */
#include "zip/decompress.h"

#include <bzlib.h>

#include <algorithm>
#include <climits>

namespace jar {

namespace {

class Bunzip2 final : public Decoder {
 public:
  Bunzip2() = default;
  // libbz2's state points back to the stream_ it was set up with, so a copied object could not go
  // on decoding.
  Bunzip2(const Bunzip2&) = delete;
  Bunzip2& operator=(const Bunzip2&) = delete;
  ~Bunzip2() override {
    if (started_) BZ2_bzDecompressEnd(&stream_);
  }

  bool start() {
    started_ = BZ2_bzDecompressInit(&stream_, 0, 0) == BZ_OK;
    return started_;
  }

  Result<bool> step(std::span<const std::uint8_t>& in, std::span<std::uint8_t>& out) override {
    // libbz2 counts in unsigned int; a larger span is simply used in parts.
    unsigned in_size = static_cast<unsigned>(std::min<std::size_t>(in.size(), UINT_MAX));
    unsigned out_size = static_cast<unsigned>(std::min<std::size_t>(out.size(), UINT_MAX));
    stream_.next_in = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
    stream_.avail_in = in_size;
    stream_.next_out = reinterpret_cast<char*>(out.data());
    stream_.avail_out = out_size;
    int rc = BZ2_bzDecompress(&stream_);
    in = in.subspan(in_size - stream_.avail_in);
    out = out.subspan(out_size - stream_.avail_out);
    // BZ_OK also covers a call that used and wrote nothing; the caller recognises that by the
    // unchanged spans.
    switch (rc) {
      case BZ_STREAM_END:
        return true;
      case BZ_OK:
        return false;
      case BZ_DATA_ERROR_MAGIC:
        return Error(CorruptSource{"bzip2: bz2 header missing"});
      case BZ_MEM_ERROR:
        return Error(OutOfMemory{});
      default:
        return Error(CorruptSource{"bzip2: invalid data"});
    }
  }

  Result<Ok> input_ended() override {
    return Error(CorruptSource{"decompression not finished but EOF reached"});
  }

 private:
  bz_stream stream_{};
  bool started_ = false;
};

}  // namespace

Result<std::unique_ptr<Decoder>> make_bunzip2() {
  auto decoder = std::make_unique<Bunzip2>();
  if (!decoder->start()) return Error(OutOfMemory{});
  return std::unique_ptr<Decoder>(std::move(decoder));
}

}  // namespace jar
