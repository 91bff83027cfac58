#include "cli/run_cli_batch.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/os_error.h"
#include "platform/stop_signals.h"

namespace cli {
namespace {

void print_line(const std::string& message) {
  std::fwrite(message.data(), 1, message.size(), stdout);
  std::fputc('\n', stdout);
  // Line by line, so a reader at the other end of a pipe sees the progress.
  // A reader that has gone (`| head -n 2`) stops the batch as a signal does.
  if (std::fflush(stdout) != 0 && platform::is_broken_pipe(platform::last_os_error())) {
    platform::notify_broken_pipe();
  }
}

}  // namespace

int run_cli_batch(const batch::BatchInputs& inputs) {
  const bool stops_caught = platform::catch_stop_signals();
  // Nobody reads the status text back here: the echo prints every message,
  // so none is lost to a later one.
  auto [producer, consumer] = batch::RefreshQueue::create();
  std::optional<batch::BatchOutcome> outcome;
  batch::CreateAction action(
      batch::StatusChannel{std::make_shared<batch::StatusText>(), producer, print_line},
      std::make_shared<batch::BusyFlag>(),
      batch::ButtonCalls{{}, [&outcome](batch::BatchOutcome o) {
                           outcome = o;
                           platform::notify_work_ended();
                         }});
  if (!action(inputs)) return 2;
  // A stop is asked for as closing the window asks for it: the copy in work
  // is dropped, the copies written stay.
  const int stop_status = stops_caught ? platform::wait_for_stop() : 0;
  if (stop_status != 0) action.request_stop();
  action.wait();
  if (outcome == batch::BatchOutcome::Stopped) return stop_status;
  return outcome == batch::BatchOutcome::Done ? 0 : 1;
}

}  // namespace cli
