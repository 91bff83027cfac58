#include "jar/inflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <mutex>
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

struct FreeDecompressor {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
using DecompressorPtr = std::unique_ptr<libdeflate_decompressor, FreeDecompressor>;

// Decompressors made before and free now: making one clears its tables, which
// costs more than decoding a small entry. A pool rather than one per thread,
// because a thread_local object with a destructor can crash at thread exit
// under MinGW; it holds as many as threads ever decoded at once.
class DecompressorPool {
 public:
  DecompressorPtr take() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!free_.empty()) {
        DecompressorPtr taken = std::move(free_.back());
        free_.pop_back();
        return taken;
      }
    }
    return DecompressorPtr(libdeflate_alloc_decompressor());
  }

  void give_back(DecompressorPtr decompressor) {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(decompressor));
  }

 private:
  std::mutex mutex_;
  std::vector<DecompressorPtr> free_;
};

DecompressorPool& decompressor_pool() {
  static DecompressorPool pool;
  return pool;
}

}  // namespace

Result<std::unique_ptr<Decoder>> make_inflater() {
  auto inflater = std::make_unique<Inflater>();
  if (!inflater->start()) return Error(OutOfMemory{});
  return std::unique_ptr<Decoder>(std::move(inflater));
}

bool inflate_whole(std::span<const std::uint8_t> data, std::size_t size, ByteBuffer& out) {
  DecompressorPtr decompressor = decompressor_pool().take();
  if (decompressor == nullptr) return false;
  out.resize(size);
  // Without a count to report, libdeflate succeeds only when the stream fills
  // the buffer exactly.
  const bool whole = libdeflate_deflate_decompress(decompressor.get(), data.data(), data.size(),
                                                   out.data(), out.size(), nullptr) == LIBDEFLATE_SUCCESS;
  decompressor_pool().give_back(std::move(decompressor));
  return whole;
}

}  // namespace jar
