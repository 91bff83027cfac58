#pragma once

#include <optional>

#include "jar/output_file.h"

namespace jar {

// One copy written in full and flushed to the device, not yet named: its JAR
// and, with a JAD, its JAD. Let go unnamed, it leaves nothing behind.
struct DurableCopy {
  StagedFile jar;
  std::optional<StagedFile> jad;
};

}  // namespace jar
