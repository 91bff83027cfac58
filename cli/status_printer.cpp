/*
 * Sends the batch's messages and notes to the two standard streams, keeping the redrawn progress
 * line and the standard error lines apart. Each public method takes the mutex and then calls the
 * private writers, which rely on it being held. The mutex is not recursive, so a public method
 * must not call another.
 */
#include "cli/status_printer.h"

#include "batch/batch_texts.h"
#include "cli/cli_texts.h"
#include "cli/terminal_text.h"
#include "platform/console.h"
#include "platform/monotonic_clock.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"

namespace cli {

StatusPrinter::StatusPrinter(bool in_place, bool escaped) : escaped_(escaped) {
  if (in_place) progress_.emplace();
}

std::string StatusPrinter::shown(const std::string& text) const { return escaped_ ? terminal_text(text) : text; }

void StatusPrinter::write_out(const std::string& text) {
  if (text.empty()) return;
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
  // The stream's error flag stays set until cleared; without this, every later write would look
  // failed even after the disk has room again.
  std::clearerr(stdout);
}

void StatusPrinter::write_err(const std::string& line) {
  // The wipe is flushed to standard output before the error line is written, so the line starts in
  // a cleared column 0 instead of after the bar.
  if (progress_) write_out(progress_->wipe());
  platform::write_text(stderr, line);
  std::fflush(stderr);
}

void StatusPrinter::print(const batch::StatusMessage& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (message.failure) {
    // The line end is added after shown(), which would otherwise turn it into a visible escape on
    // a terminal.
    write_err(shown(message.text) + "\n");
  } else if (!progress_) {
    write_out(shown(message.text) + "\n");
  } else {
    write_out(progress_->show(shown(message.text), message.progress, platform::monotonic_seconds(),
                              platform::stdout_columns()));
  }
}

void StatusPrinter::note(const batch::BatchNote& note) {
  std::lock_guard<std::mutex> lock(mutex_);
  // insert() reports false for a kind already in the set, so a second note of that kind is dropped
  // even when its names differ.
  if (!noted_.insert(note.kind).second) return;
  switch (note.kind) {
    case batch::BatchNote::Kind::SignatureLeftOut:
      write_err(texts::diagnostic(batch::texts::kUnsignedNote));
      break;
    case batch::BatchNote::Kind::NoMidletName:
      write_err(texts::diagnostic(batch::texts::kNoMidletNameNote));
      break;
    case batch::BatchNote::Kind::ClaimsLeftOut:
      write_err(shown(texts::diagnostic(batch::texts::claims_left_out(note.names))));
      break;
    case batch::BatchNote::Kind::SourceNotFound:
      write_err(shown(texts::diagnostic(texts::looked_for(note.names, note.folder))));
      break;
  }
}

void StatusPrinter::finish() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (progress_) write_out(progress_->finish());
}

std::optional<platform::OsError> StatusPrinter::write_error() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return write_error_;
}

}  // namespace cli
