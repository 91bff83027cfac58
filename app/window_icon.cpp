#include "app/window_icon.h"

#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>
#include <png.h>

#include <vector>

namespace app {

namespace {
// Far above the built-in icon; a header that claims more is not an icon.
constexpr png_uint_32 kLargestSide = 4096;
}  // namespace

bool set_window_icon(Fl_Window& window, const unsigned char* png, std::size_t size) {
  // libpng's simplified reader returns its complaints in the image, where the
  // toolkit's PNG loader would print them on standard error.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png, size)) return false;
  if (image.width > kLargestSide || image.height > kLargestSide) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return false;
  // The window keeps its own copy of the pixels.
  Fl_RGB_Image icon(pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height), 4);
  window.icon(&icon);
  return true;
}

}  // namespace app
