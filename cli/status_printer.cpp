#include "cli/status_printer.h"

#include <cstdio>

#include "cli/terminal_text.h"
#include "platform/console.h"
#include "platform/monotonic_clock.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"

namespace cli {

StatusPrinter::StatusPrinter(bool in_place, bool escaped) : escaped_(escaped) {
  if (in_place) progress_.emplace();
}

void StatusPrinter::write_out(const std::string& text) {
  platform::write_text(stdout, text);
  // At once, so that a reader at the other end of a pipe sees the progress.
  // A reader that has gone (`| head -n 2`) stops the batch as a signal does;
  // any other failure (a full disk) is told when the batch is over.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return;
  const platform::OsError error = platform::last_os_error();
  if (platform::is_broken_pipe(error)) {
    platform::notify_broken_pipe();
  } else if (!write_error_) {
    write_error_ = error;
  }
  std::clearerr(stdout);
}

void StatusPrinter::print(const std::string& message, std::optional<batch::CopyProgress> progress) {
  const std::string shown = escaped_ ? terminal_text(message) : message;
  if (!progress_) {
    write_out(shown + "\n");
    return;
  }
  const std::string text = progress_->show(shown, progress, platform::monotonic_seconds(), platform::stdout_columns());
  if (!text.empty()) write_out(text);
}

void StatusPrinter::finish() {
  if (!progress_) return;
  const std::string text = progress_->finish();
  if (!text.empty()) write_out(text);
}

}  // namespace cli
