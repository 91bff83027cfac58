#pragma once

#include <cstdint>
#include <functional>

#include "jar/byte_buffer.h"
#include "jar/copy_tools.h"
#include "jar/error.h"

namespace jar {

// One copy's archive, built in memory and not yet written anywhere; not
// complete when a stop came before its end.
struct BuiltCopy {
  bool complete = false;
  ByteBuffer archive;
  // It leaves the source's signature files out: the copy is unsigned.
  bool signature_left_out = false;
};

// Builds copy k with a thread's own tools; `stop` is asked between entries.
using BuildCopy =
    std::function<Result<BuiltCopy>(std::uint64_t k, CopyTools& tools, const std::function<bool()>& stop)>;

// Helpers that build the archives of whole copies ahead of the thread that
// writes them out and names them, for instance on other threads while that
// thread waits for the disk. Each copy is still built from its own reading of
// the source; its files are made only when it is taken, one copy after the
// other.
class CopyPrebuilder {
 public:
  virtual ~CopyPrebuilder() = default;

  // Starts building copies 1..count with `build`, which must stay callable
  // until end(). Only a few copies are built ahead of the last one taken.
  virtual void begin(std::uint64_t count, BuildCopy build) = 0;
  // Copy k, asked in order from 1; waits until it is built.
  virtual Result<BuiltCopy> take(std::uint64_t k) = 0;
  // Hands back the archive of a copy taken and written out, so that its
  // memory serves a later copy: fresh memory costs a page fault per page.
  virtual void give_back(ByteBuffer archive) = 0;
  // Stops the building, drops the copies not taken and waits for the helpers.
  virtual void end() = 0;
};

}  // namespace jar
