#pragma once

#include <optional>
#include <string>

#include "batch/copy_progress.h"
#include "cli/progress_line.h"
#include "platform/os_error.h"

namespace cli {

// Prints a batch's status messages on standard output as they are set: one
// line each, or on a terminal through a ProgressLine.
class StatusPrinter {
 public:
  // `in_place`: the copy counts share one line drawn again in place.
  // `escaped`: control characters are shown escaped (terminal_text), for a
  // terminal; elsewhere every byte goes out as it is.
  StatusPrinter(bool in_place, bool escaped);
  // `progress`: the copies' numbers that the message carries, if any.
  void print(const std::string& message, std::optional<batch::CopyProgress> progress);
  // Ends a progress line that no message followed.
  void finish();
  // The first failure to write standard output other than a reader that has
  // gone, which stops the batch instead; the printing goes on after it.
  std::optional<platform::OsError> write_error() const { return write_error_; }

 private:
  void write_out(const std::string& text);

  std::optional<ProgressLine> progress_;
  bool escaped_;
  std::optional<platform::OsError> write_error_;
};

}  // namespace cli
