#include "cli/status_printer.h"

#include <cstdio>

#include "platform/console.h"
#include "platform/monotonic_clock.h"
#include "platform/os_error.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"

namespace cli {
namespace {

void write_out(const std::string& text) {
  platform::write_text(stdout, text);
  // At once, so that a reader at the other end of a pipe sees the progress.
  // A reader that has gone (`| head -n 2`) stops the batch as a signal does.
  if (std::fflush(stdout) != 0 && platform::is_broken_pipe(platform::last_os_error())) {
    platform::notify_broken_pipe();
  }
}

}  // namespace

StatusPrinter::StatusPrinter(bool in_place) {
  if (in_place) progress_.emplace();
}

void StatusPrinter::print(const std::string& message) {
  if (!progress_) {
    write_out(message + "\n");
    return;
  }
  const std::string text =
      progress_->show(message, platform::monotonic_seconds(), platform::stdout_columns());
  if (!text.empty()) write_out(text);
}

void StatusPrinter::finish() {
  if (!progress_) return;
  const std::string text = progress_->finish();
  if (!text.empty()) write_out(text);
}

}  // namespace cli
