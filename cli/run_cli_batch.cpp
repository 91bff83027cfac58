#include "cli/run_cli_batch.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/console.h"

namespace cli {
namespace {

void print_line(const std::string& message) {
  platform::write_text(stdout, message + "\n");
  // Line by line, so a reader at the other end of a pipe sees the progress.
  std::fflush(stdout);
}

}  // namespace

int run_cli_batch(const batch::BatchInputs& inputs) {
  // Nobody reads the status text back here: the echo prints every message,
  // so none is lost to a later one.
  auto [producer, consumer] = batch::RefreshQueue::create();
  std::optional<batch::BatchOutcome> outcome;
  batch::CreateAction action(
      batch::StatusChannel{std::make_shared<batch::StatusText>(), producer, print_line},
      std::make_shared<batch::BusyFlag>(),
      batch::ButtonCalls{{}, [&outcome](batch::BatchOutcome o) { outcome = o; }});
  if (!action(inputs)) return 2;
  action.wait();
  return outcome == batch::BatchOutcome::Done ? 0 : 1;
}

}  // namespace cli
