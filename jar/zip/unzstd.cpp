#include "zip/decompress.h"

#include <zstd.h>

namespace jar {

namespace {

class Unzstd final : public Decoder {
 public:
  Unzstd() = default;
  Unzstd(const Unzstd&) = delete;
  Unzstd& operator=(const Unzstd&) = delete;
  ~Unzstd() override { ZSTD_freeDCtx(context_); }

  bool start() {
    context_ = ZSTD_createDCtx();
    return context_ != nullptr;
  }

  Result<bool> step(std::span<const std::uint8_t>& in, std::span<std::uint8_t>& out) override {
    ZSTD_inBuffer input{in.data(), in.size(), 0};
    ZSTD_outBuffer output{out.data(), out.size(), 0};
    std::size_t rc = ZSTD_decompressStream(context_, &output, &input);
    if (ZSTD_isError(rc)) return Error(CorruptSource{ZSTD_getErrorName(rc)});
    // A call that moved nothing says nothing new about where the frame stands.
    if (input.pos != 0 || output.pos != 0) between_frames_ = rc == 0;
    in = in.subspan(input.pos);
    out = out.subspan(output.pos);
    return false;
  }

  // Data with no frame at all also ends before the frame that it must hold.
  Result<Ok> input_ended() override {
    if (between_frames_) return Ok{};
    return Error(CorruptSource{"incomplete frame"});
  }

 private:
  ZSTD_DCtx* context_ = nullptr;
  bool between_frames_ = false;
};

}  // namespace

Result<std::unique_ptr<Decoder>> make_unzstd() {
  auto decoder = std::make_unique<Unzstd>();
  if (!decoder->start()) return Error(OutOfMemory{});
  return std::unique_ptr<Decoder>(std::move(decoder));
}

}  // namespace jar
