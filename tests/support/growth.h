#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>

// How a pass's time grows with its input, measured rather than assumed from a
// clock: the fastest of a few runs at each of two sizes, so that the load
// other programs put on a shared machine counts least, and their ratio. A pass
// that is linear in its input takes about `large / small` times as long on the
// larger input; one that is quadratic, its square.
namespace growth {

// One run of a pass over an input made beforehand.
using Run = std::function<void()>;

inline double fastest_seconds(const Run& run, int runs = 5) {
  double fastest = std::numeric_limits<double>::max();
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return fastest;
}

// How many times as long the pass that `prepare` makes for `large` lines runs
// as the one it makes for `small` lines: measured again, up to `attempts`
// times, while it is not below `bound`, as a busy machine can slow one run of
// either size; a pass that grows faster than its input stays above it.
inline double time_ratio(const std::function<Run(std::size_t lines)>& prepare, std::size_t small, std::size_t large,
                         double bound, int attempts = 3) {
  const Run small_run = prepare(small);
  const Run large_run = prepare(large);
  double lowest = std::numeric_limits<double>::max();
  for (int i = 0; i < attempts && lowest >= bound; ++i) {
    const double small_seconds = std::max(fastest_seconds(small_run), 1e-6);
    lowest = std::min(lowest, fastest_seconds(large_run) / small_seconds);
  }
  return lowest;
}

}  // namespace growth
