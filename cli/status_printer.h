#pragma once

#include <optional>
#include <string>

#include "cli/progress_line.h"

namespace cli {

// Prints a batch's status messages on standard output as they are set: one
// line each, or on a terminal through a ProgressLine.
class StatusPrinter {
 public:
  // `in_place`: the copy counts share one line drawn again in place.
  explicit StatusPrinter(bool in_place);
  void print(const std::string& message);
  // Ends a progress line that no message followed.
  void finish();

 private:
  std::optional<ProgressLine> progress_;
};

}  // namespace cli
