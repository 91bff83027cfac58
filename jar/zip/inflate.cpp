#include "zip/inflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>
#include <vector>

namespace jar {

namespace {

class Inflater final : public Decoder {
 public:
  Inflater() = default;
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  ~Inflater() override {
    if (started_) inflateEnd(&stream_);
  }

  // Negative window bits: raw Deflate, no zlib wrapper.
  bool start() {
    started_ = inflateInit2(&stream_, -15) == Z_OK;
    return started_;
  }

  Result<bool> step(std::span<const std::uint8_t>& in, std::span<std::uint8_t>& out) override {
    // zlib counts in unsigned int; a larger span is simply used in parts.
    uInt in_size = static_cast<uInt>(std::min<std::size_t>(in.size(), UINT_MAX));
    uInt out_size = static_cast<uInt>(std::min<std::size_t>(out.size(), UINT_MAX));
    stream_.next_in = const_cast<Bytef*>(in.data());
    stream_.avail_in = in_size;
    stream_.next_out = out.data();
    stream_.avail_out = out_size;
    int rc = inflate(&stream_, Z_NO_FLUSH);
    in = in.subspan(in_size - stream_.avail_in);
    out = out.subspan(out_size - stream_.avail_out);
    switch (rc) {
      case Z_STREAM_END:
        return true;
      case Z_OK:
      case Z_BUF_ERROR:  // no progress possible: input used up
        return false;
      case Z_MEM_ERROR:
        return Error(OutOfMemory{});
      default:
        return Error(CorruptSource{"corrupt deflate stream"});
    }
  }

  Result<Ok> input_ended() override { return Ok{}; }

 private:
  z_stream stream_{};
  bool started_ = false;
};

}  // namespace

Result<std::unique_ptr<Decoder>> make_inflater() {
  auto inflater = std::make_unique<Inflater>();
  if (!inflater->start()) return Error(OutOfMemory{});
  return std::unique_ptr<Decoder>(std::move(inflater));
}

WholeInflater::WholeInflater() : decompressor_(libdeflate_alloc_decompressor()) {
  if (decompressor_ == nullptr) throw std::bad_alloc();
}

WholeInflater::~WholeInflater() { libdeflate_free_decompressor(decompressor_); }

bool WholeInflater::inflate(std::span<const std::uint8_t> data, std::size_t size, ByteBuffer& out) {
  out.resize(size);
  // Without a count to report, libdeflate succeeds only when the stream fills
  // the buffer exactly.
  return libdeflate_deflate_decompress(decompressor_, data.data(), data.size(), out.data(), out.size(),
                                       nullptr) == LIBDEFLATE_SUCCESS;
}

}  // namespace jar
