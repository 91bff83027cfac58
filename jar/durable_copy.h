#pragma once

#include <optional>

#include "jar/output_file.h"

namespace jar {

// One copy written in full and flushed to the device, not yet named: its JAR
// and, with a JAD, its JAD. Let go unnamed, it leaves nothing behind.
struct DurableCopy {
  StagedFile jar;
  std::optional<StagedFile> jad;
  // It leaves the source's signature out (its signature files, or its JAD's
  // signature attributes): the copy is unsigned.
  bool signature_left_out = false;
};

}  // namespace jar
