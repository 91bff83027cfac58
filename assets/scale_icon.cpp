// Build-time helper: writes the icon at the sizes a desktop icon theme wants.
//   scale_icon SOURCE.png SIZE OUTPUT.png [SIZE OUTPUT.png]...
// Each output pixel is the average of the source area it covers (a box filter), so
// a large picture shrinks without the moiré of point sampling.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int channels = 3;

struct Image {
  int width = 0;
  int height = 0;
  std::vector<float> samples;  // row by row, RGB
};

bool read_png(const char* path, Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path)) {
    std::fprintf(stderr, "scale_icon: %s: %s\n", path, png.message);
    return false;
  }
  png.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) {
    std::fprintf(stderr, "scale_icon: %s: %s\n", path, png.message);
    return false;
  }
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.samples.assign(bytes.begin(), bytes.end());
  return true;
}

bool write_png(const char* path, const Image& image) {
  std::vector<png_byte> bytes(image.samples.size());
  std::transform(image.samples.begin(), image.samples.end(), bytes.begin(),
                 [](float s) { return static_cast<png_byte>(std::clamp(std::lround(s), 0L, 255L)); });
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&png, path, 0, bytes.data(), 0, nullptr)) {
    std::fprintf(stderr, "scale_icon: %s: %s\n", path, png.message);
    return false;
  }
  return true;
}

// Resamples every row to `out_width` pixels and stores the result transposed, so that
// two calls scale both axes and leave the picture the right way round.
Image scale_rows_transposed(const Image& in, int out_width) {
  Image out{in.height, out_width, std::vector<float>(std::size_t(in.height) * out_width * channels)};
  const double step = double(in.width) / out_width;
  for (int x = 0; x < out_width; ++x) {
    const double lo = x * step;
    const double hi = (x + 1) * step;
    const int last = std::min(in.width - 1, int(std::ceil(hi)) - 1);
    for (int src = int(lo); src <= last; ++src) {
      const float weight = float((std::min(hi, src + 1.0) - std::max(lo, double(src))) / step);
      for (int y = 0; y < in.height; ++y) {
        const float* from = &in.samples[(std::size_t(y) * in.width + src) * channels];
        float* to = &out.samples[(std::size_t(x) * in.height + y) * channels];
        for (int c = 0; c < channels; ++c) to[c] += weight * from[c];
      }
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) {
    std::fputs("usage: scale_icon SOURCE.png SIZE OUTPUT.png [SIZE OUTPUT.png]...\n", stderr);
    return 2;
  }
  Image source;
  if (!read_png(argv[1], source)) return 1;
  for (int i = 2; i < argc; i += 2) {
    const int size = std::atoi(argv[i]);
    if (size <= 0) {
      std::fprintf(stderr, "scale_icon: bad size %s\n", argv[i]);
      return 2;
    }
    if (!write_png(argv[i + 1], scale_rows_transposed(scale_rows_transposed(source, size), size))) return 1;
  }
  return 0;
}
