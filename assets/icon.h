#pragma once

#include <cstddef>

// The window icon: a 736 x 736 RGB PNG compiled into the program.
extern const unsigned char icon_png[];
extern const std::size_t icon_png_size;
