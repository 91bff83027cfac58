// Build-time helper: writes the icon at the sizes a desktop icon theme wants,
// or one Windows icon file that holds the icon at several sizes.
//   scale_icon SOURCE.png SIZE OUTPUT.png [SIZE OUTPUT.png]...
//   scale_icon SOURCE.png --ico OUTPUT.ico SIZE [SIZE]...
// Each output pixel is the average of the source area it covers (a box filter), so
// a large picture shrinks without the moiré of point sampling.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

std::vector<png_byte> rgb_bytes(const Image& image) {
  std::vector<png_byte> bytes(image.samples.size());
  std::transform(image.samples.begin(), image.samples.end(), bytes.begin(),
                 [](float s) { return static_cast<png_byte>(std::clamp(std::lround(s), 0L, 255L)); });
  return bytes;
}

png_image png_header(const Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  return png;
}

bool write_png(const char* path, const Image& image) {
  std::vector<png_byte> bytes = rgb_bytes(image);
  png_image png = png_header(image);
  if (!png_image_write_to_file(&png, path, 0, bytes.data(), 0, nullptr)) {
    std::fprintf(stderr, "scale_icon: %s: %s\n", path, png.message);
    return false;
  }
  return true;
}

bool encode_png(const Image& image, std::vector<std::uint8_t>& out) {
  std::vector<png_byte> bytes = rgb_bytes(image);
  png_image png = png_header(image);
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, bytes.data(), 0, nullptr)) return false;
  out.resize(size);
  return png_image_write_to_memory(&png, out.data(), &size, 0, bytes.data(), 0, nullptr) != 0;
}

void put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::size_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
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

Image scaled(const Image& source, int size) {
  return scale_rows_transposed(scale_rows_transposed(source, size), size);
}

// An icon file whose pictures are PNG streams, which Windows reads since Vista:
// the 6-byte header, a 16-byte directory entry per picture, then the pictures.
int write_ico(const Image& source, const char* path, char** sizes, int count) {
  std::vector<std::vector<std::uint8_t>> pictures;
  std::vector<int> sides;
  for (int i = 0; i < count; ++i) {
    const int size = std::atoi(sizes[i]);
    if (size <= 0 || size > 256) {
      std::fprintf(stderr, "scale_icon: bad icon size %s\n", sizes[i]);
      return 2;
    }
    pictures.emplace_back();
    if (!encode_png(scaled(source, size), pictures.back())) {
      std::fprintf(stderr, "scale_icon: cannot encode %d x %d\n", size, size);
      return 1;
    }
    sides.push_back(size);
  }
  std::vector<std::uint8_t> ico;
  put16(ico, 0);      // reserved
  put16(ico, 1);      // type: icon
  put16(ico, static_cast<unsigned>(pictures.size()));
  std::size_t offset = 6 + 16 * pictures.size();
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    ico.push_back(static_cast<std::uint8_t>(sides[i] % 256));  // width, 0 for 256
    ico.push_back(static_cast<std::uint8_t>(sides[i] % 256));  // height
    ico.push_back(0);   // no palette
    ico.push_back(0);   // reserved
    put16(ico, 1);      // colour planes
    put16(ico, 32);     // bits per pixel
    put32(ico, pictures[i].size());
    put32(ico, offset);
    offset += pictures[i].size();
  }
  for (const auto& picture : pictures) ico.insert(ico.end(), picture.begin(), picture.end());
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr || std::fwrite(ico.data(), 1, ico.size(), file) != ico.size() || std::fclose(file) != 0) {
    std::fprintf(stderr, "scale_icon: cannot write %s\n", path);
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc >= 5 && std::strcmp(argv[2], "--ico") == 0) {
    Image source;
    if (!read_png(argv[1], source)) return 1;
    return write_ico(source, argv[3], argv + 4, argc - 4);
  }
  if (argc < 4 || argc % 2 != 0) {
    std::fputs("usage: scale_icon SOURCE.png SIZE OUTPUT.png [SIZE OUTPUT.png]...\n"
               "       scale_icon SOURCE.png --ico OUTPUT.ico SIZE [SIZE]...\n", stderr);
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
    if (!write_png(argv[i + 1], scaled(source, size))) return 1;
  }
  return 0;
}
