#pragma once

#include <cstdint>

namespace batch {

// How far the copies are, as numbers beside the message that says it in
// words: 0 of N as they start (texts::creating), k of N once copy k is in
// (texts::copies_written). A front end that shows progress its own way
// takes these and reads no message.
struct CopyProgress {
  std::uint64_t written;
  std::uint64_t total;
};

}  // namespace batch
