#include "app/window_icon.h"

#include <FL/Fl_PNG_Image.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>

#include <climits>

namespace app {

bool set_window_icon(Fl_Window& window, const unsigned char* png, std::size_t size) {
  if (size > INT_MAX) return false;
  Fl_PNG_Image decoded(nullptr, png, static_cast<int>(size));
  if (decoded.fail() < 0) return false;
  // The window keeps its own copy of the pixels.
  Fl_RGB_Image icon(decoded.array, decoded.w(), decoded.h(), decoded.d());
  window.icon(&icon);
  return true;
}

}  // namespace app
