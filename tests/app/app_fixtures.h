#pragma once

// Driving the toolkit from a test: the UI thread is the test's own thread,
// which holds the toolkit lock once, as the program's entry does.

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace app_fixtures {

inline bool have_display() { return std::getenv("DISPLAY") != nullptr; }

inline void hold_toolkit_lock() {
  static const bool locked = [] {
    Fl::lock();
    return true;
  }();
  (void)locked;
}

// Runs the event loop in short slices until `done` holds or time runs out;
// whether `done` held.
template <class Done>
bool pump_until(Done done, double seconds = 20.0) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Fl::wait(0.01);
  }
  return true;
}

// Runs the event loop for a while, whatever happens.
inline void pump_for(double seconds) {
  pump_until([] { return false; }, seconds);
}

}  // namespace app_fixtures

#define REQUIRE_DISPLAY()                                                              \
  do {                                                                                 \
    if (!app_fixtures::have_display()) GTEST_SKIP() << "no X display (run under Xvfb)"; \
    app_fixtures::hold_toolkit_lock();                                                 \
  } while (0)
