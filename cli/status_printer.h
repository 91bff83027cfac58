#pragma once

#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "batch/set_status.h"
#include "cli/progress_line.h"
#include "platform/os_error.h"

namespace cli {

// Prints a batch's status messages as they are set: one line each, or on a
// terminal through a ProgressLine; a message that ends the batch with an
// error or a refusal on standard error, the others on standard output. Its
// notes go to standard error, each kind once. Safe from any thread.
class StatusPrinter {
 public:
  // `in_place`: the copy counts share one line drawn again in place.
  // `escaped`: control characters are shown escaped (terminal_text), for a
  // terminal; elsewhere every byte goes out as it is.
  StatusPrinter(bool in_place, bool escaped);
  void print(const batch::StatusMessage& message);
  void note(const batch::BatchNote& note);
  // Ends a progress line that no message followed.
  void finish();
  // The first failure to write standard output other than a reader that has
  // gone, which stops the batch instead; the printing goes on after it.
  std::optional<platform::OsError> write_error() const;

 private:
  void write_out(const std::string& text);
  // A line of standard error, after the progress line is wiped.
  void write_err(const std::string& line);
  std::string shown(const std::string& text) const;

  mutable std::mutex mutex_;
  std::optional<ProgressLine> progress_;
  bool escaped_;
  std::optional<platform::OsError> write_error_;
  std::set<batch::BatchNote::Kind> noted_;
};

}  // namespace cli
