#pragma once

#include <cstddef>

class Fl_Window;

namespace app {

// Gives the window the icon decoded from PNG bytes. A picture that cannot be
// decoded is skipped without a word, not even on standard error: the window
// opens without an icon.
// True when the icon was set.
bool set_window_icon(Fl_Window& window, const unsigned char* png, std::size_t size);

}  // namespace app
