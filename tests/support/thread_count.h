#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <thread>

// How many threads the test program has now, so that a test can tell that a
// call left none of its own behind.
inline std::size_t thread_count() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// The thread count once the threads a call joined are gone from the system's
// list too, which can lag a moment behind the join: waits up to a second for
// it to come down to `expected`, and gives what it is then.
inline std::size_t thread_count_settled_at(std::size_t expected) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  std::size_t n = thread_count();
  while (n > expected && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    n = thread_count();
  }
  return n;
}

// The thread count before a call, taken once a thread has come and gone, so
// that the threads a runtime starts beside the first one (the thread
// sanitizer's own) are there on both sides, and once it holds still.
inline std::size_t thread_count_before() {
  std::thread([] {}).join();
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  std::size_t n = thread_count();
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::size_t now = thread_count();
    if (now == n || std::chrono::steady_clock::now() >= give_up) return now;
    n = now;
  }
}
