#include "cli/run_cli_batch.h"

#include <memory>
#include <optional>
#include <string>

#include "cli/status_printer.h"
#include "platform/terminal.h"

namespace cli {

int run_cli_batch(const batch::BatchInputs& inputs, bool plain) {
  // Declared first, so that it outlives the worker that prints through it.
  StatusPrinter printer(!plain && platform::stdout_is_terminal());
  // Nobody reads the status text back here: the echo prints every message,
  // so none is lost to a later one.
  auto [producer, consumer] = batch::RefreshQueue::create();
  std::optional<batch::BatchOutcome> outcome;
  batch::CreateAction action(
      batch::StatusChannel{std::make_shared<batch::StatusText>(), producer,
                           [&printer](const std::string& message) { printer.print(message); }},
      std::make_shared<batch::BusyFlag>(),
      batch::ButtonCalls{{}, [&outcome](batch::BatchOutcome o) { outcome = o; }});
  if (!action(inputs)) return 2;
  action.wait();
  printer.finish();
  return outcome == batch::BatchOutcome::Done ? 0 : 1;
}

}  // namespace cli
