#include "cli/run_cli_batch.h"

#include <memory>
#include <optional>
#include <string>

#include "batch/batch_launcher.h"
#include "batch/batch_texts.h"
#include "cli/status_printer.h"
#include "platform/console.h"
#include "platform/os_error.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"

namespace cli {

int run_cli_batch(const batch::BatchInputs& inputs, bool plain) {
  const bool stops_caught = platform::catch_stop_signals();
  // Declared first, so that it outlives the worker that prints through it.
  const bool terminal = platform::stdout_is_terminal();
  StatusPrinter printer(!plain && terminal, terminal);
  // Nobody reads the status text back here: the echo prints every message,
  // so none is lost to a later one.
  auto [producer, consumer] = batch::RefreshQueue::create();
  std::optional<batch::BatchOutcome> outcome;
  batch::BatchLauncher launcher(
      batch::StatusChannel{std::make_shared<batch::StatusText>(), producer,
                           [&printer](const std::string& message, std::optional<batch::CopyProgress> progress) {
                             printer.print(message, progress);
                           }},
      std::make_shared<batch::BusyFlag>(),
      batch::ButtonCalls{{}, [&outcome](batch::BatchOutcome o) {
                           outcome = o;
                           platform::notify_work_ended();
                         }});
  const batch::StartOutcome started = launcher.start(inputs);
  if (started.kind == batch::StartOutcome::Kind::Refused) return 2;
  if (started.kind == batch::StartOutcome::Kind::CouldNotStart) {
    platform::write_text(stderr, batch::texts::worker_not_started(started.why));
    return 1;
  }
  // A stop is asked for as closing the window asks for it: the copy in work
  // is dropped, the copies written stay.
  const int stop_status = stops_caught ? platform::wait_for_stop() : 0;
  if (stop_status != 0) launcher.request_stop();
  launcher.wait();
  printer.finish();
  if (outcome == batch::BatchOutcome::Stopped) return stop_status;
  // As GNU tools do: the run goes to its end, then says that its output is
  // incomplete.
  if (std::optional<platform::OsError> error = printer.write_error()) {
    platform::write_text(stderr, "jarclone-cli: cannot write standard output: " +
                                     platform::os_error_text(error->code) + "\n");
    return 1;
  }
  return outcome == batch::BatchOutcome::Done ? 0 : 1;
}

}  // namespace cli
