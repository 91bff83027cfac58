#pragma once

// Made-up contents that are the same on every run, so that a failure can be
// replayed and a size that a test pins stays put.

#include <cstddef>
#include <cstdint>
#include <vector>

// A linear congruential generator with the C standard's example constants.
class PseudoRandom {
 public:
  explicit PseudoRandom(std::uint32_t seed) : state_(seed) {}

  std::uint32_t next() {
    state_ = state_ * 1103515245 + 12345;
    return state_;
  }

  // A byte from the well-mixed high bits.
  std::uint8_t next_byte() { return static_cast<std::uint8_t>(next() >> 24); }

 private:
  std::uint32_t state_;
};

// Bytes that no compressor can shrink.
inline std::vector<std::uint8_t> noise(std::size_t size, std::uint32_t seed) {
  PseudoRandom random(seed);
  std::vector<std::uint8_t> out(size);
  for (std::uint8_t& b : out) b = random.next_byte();
  return out;
}

// Text-like bytes, words of source code with a random byte now and then:
// every compressor shrinks them, none to nothing, and each has work to do.
inline std::vector<std::uint8_t> sample_text(std::size_t size, std::uint32_t seed) {
  static const char kWords[][8] = {"class ", "void ", "int ", "return ", "MIDlet", "\n", "{ ", "} "};
  std::vector<std::uint8_t> out;
  out.reserve(size);
  PseudoRandom random(seed);
  while (out.size() < size) {
    const std::uint32_t state = random.next();
    if ((state >> 28) == 0) {
      out.push_back(static_cast<std::uint8_t>(state >> 16));
    } else {
      for (const char* w = kWords[(state >> 16) % 8]; *w && out.size() < size; ++w) {
        out.push_back(static_cast<std::uint8_t>(*w));
      }
    }
  }
  return out;
}
