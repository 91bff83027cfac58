#pragma once

namespace app {

// Builds the window, runs the event loop until it closes; the exit status.
int run_main_window();

}  // namespace app
