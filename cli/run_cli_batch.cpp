#include "cli/run_cli_batch.h"

#include <optional>
#include <string>

#include "batch/batch_launcher.h"
#include "batch/batch_texts.h"
#include "cli/cli_texts.h"
#include "cli/exit_status.h"
#include "cli/status_printer.h"
#include "platform/console.h"
#include "platform/exit_guard.h"
#include "platform/os_error.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"

namespace cli {
namespace {

// How long a stopped batch may take to end before the process ends without it.
constexpr int kStopGraceMilliseconds = 500;

}  // namespace

int run_cli_batch(const batch::BatchInputs& inputs, bool plain) {
  const bool stops_caught = platform::catch_stop_signals();
  // Declared first, so that it outlives the worker that prints through it.
  const bool terminal = platform::stdout_is_terminal();
  StatusPrinter printer(!plain && terminal, terminal);
  std::optional<batch::BatchOutcome> outcome;
  batch::BatchLauncher launcher(
      batch::StatusChannel{[&printer](const batch::StatusMessage& message) { printer.print(message); },
                           [&printer](const batch::BatchNote& note) { printer.note(note); }},
      [&outcome](batch::BatchOutcome o) {
        outcome = o;
        platform::notify_work_ended();
      });
  // The options refused an empty file name or count before.
  const batch::StartOutcome started = launcher.start(inputs);
  if (started.kind == batch::StartOutcome::Kind::CouldNotStart) {
    platform::write_text(stderr, batch::texts::worker_not_started(texts::kProgram, started.why));
    return exit_code(ExitStatus::Failed);
  }
  // Its failure is printed already.
  if (started.kind == batch::StartOutcome::Kind::Failed) return exit_code(ExitStatus::Failed);
  // A stop is asked for as closing the window asks for it: the copy in work
  // is dropped, the copies written stay. A worker that cannot end soon (its
  // progress line held by a reader that does not read, one large entry in
  // work) is not waited for: the process ends between two copies' names,
  // and its unnamed files go with it.
  const int stop_status = stops_caught ? platform::wait_for_stop() : 0;
  if (stop_status != 0) {
    launcher.request_stop();
    if (!platform::wait_for_work_ended(kStopGraceMilliseconds)) platform::exit_between_guards(stop_status);
  }
  launcher.wait();
  printer.finish();
  if (outcome == batch::BatchOutcome::Stopped) return stop_status;
  // As GNU tools do: the run goes to its end, then says that its output is
  // incomplete.
  if (std::optional<platform::OsError> error = printer.write_error()) {
    platform::write_text(stderr, texts::diagnostic(texts::cannot_write_output(platform::os_error_text(error->code))));
    return exit_code(ExitStatus::Failed);
  }
  if (outcome == batch::BatchOutcome::NameRefused) return exit_code(ExitStatus::Usage);
  return exit_code(outcome == batch::BatchOutcome::Done ? ExitStatus::Done : ExitStatus::Failed);
}

}  // namespace cli
