#include "batch/batch_launcher.h"

#include <future>
#include <optional>
#include <system_error>
#include <utility>

#include "batch/batch_texts.h"
#include "batch/run_batch.h"

namespace batch {

BatchLauncher::BatchLauncher(StatusChannel status, std::shared_ptr<BusyFlag> busy_flag, ButtonCalls button)
    : status_(std::move(status)), busy_flag_(std::move(busy_flag)), button_(std::move(button)) {}

BatchLauncher::~BatchLauncher() {
  request_stop();
  wait();
}

StartOutcome BatchLauncher::start(const BatchInputs& inputs) {
  if (inputs.file_name.empty() || inputs.count_text.empty()) return {StartOutcome::Kind::Refused, {}};
  if (busy_flag_->get()) return {StartOutcome::Kind::Refused, {}};
  busy_flag_->set(true);
  if (button_.deactivate) button_.deactivate();

  // A worker that has ended is joined at once; one that is still in its
  // closing steps stays listed until the program waits for it.
  std::erase_if(workers_, [](const Worker& worker) { return worker.ended->load(); });

  // The worker waits for the first message, which is shown only once there
  // is a worker to follow it: a run that gets none says nothing but why.
  std::optional<std::promise<void>> checking_shown;
  try {
    // Its place first: once the worker runs, nothing here may fail.
    workers_.reserve(workers_.size() + 1);
    BatchRequest request{inputs.file_name, inputs.output_folder, inputs.count_text, status_,
                         busy_flag_,       button_.batch_ended,  stop_.get_token(),  inputs.options};
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::future<void> shown = checking_shown.emplace().get_future();
    std::jthread thread([request = std::move(request), ended, shown = std::move(shown)]() mutable {
      shown.wait();
      run_batch(std::move(request));
      ended->store(true);
    });
    workers_.push_back(Worker{std::move(ended), std::move(thread)});
  } catch (const std::system_error& error) {
    // No worker will take the closing steps: they are taken here.
    busy_flag_->set(false);
    if (button_.batch_ended) button_.batch_ended(BatchOutcome::Failed);
    return {StartOutcome::Kind::CouldNotStart, error.what()};
  } catch (...) {
    // The request or the worker's own record could not be had: the batch
    // ends as one whose memory ran out, before it began.
    busy_flag_->set(false);
    try {
      set_failure(status_, std::string(texts::kOutOfMemory));
    } catch (...) {
    }
    if (button_.batch_ended) button_.batch_ended(BatchOutcome::Failed);
    return {StartOutcome::Kind::Failed, {}};
  }
  // A message that cannot be had leaves the worker to begin without it.
  try {
    set_status(status_, std::string(texts::kChecking));
  } catch (...) {
  }
  checking_shown->set_value();
  return {StartOutcome::Kind::Started, {}};
}

void BatchLauncher::request_stop() { stop_.request_stop(); }

void BatchLauncher::wait() {
  for (Worker& worker : workers_) {
    if (worker.thread.joinable()) worker.thread.join();
  }
  workers_.clear();
}

}  // namespace batch
