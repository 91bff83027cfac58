#include "batch/batch_launcher.h"

#include <algorithm>
#include <future>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "batch/batch_texts.h"
#include "batch/run_batch.h"

namespace batch {

BatchLauncher::BatchLauncher(StatusChannel status, std::function<void(BatchOutcome)> batch_ended)
    : status_(std::move(status)), batch_ended_(std::move(batch_ended)) {}

BatchLauncher::~BatchLauncher() {
  request_stop();
  wait();
}

StartOutcome BatchLauncher::start(const BatchInputs& inputs) {
  // A worker that has ended is joined at once; one that is still in its
  // closing steps stays listed until the program waits for it.
  for (Worker& worker : workers_) {
    if (worker.ended->load()) worker.thread.join();
  }
  std::erase_if(workers_, [](const Worker& worker) { return !worker.thread.joinable(); });

  // The worker waits for the first message, which is shown only once there
  // is a worker to follow it: a run that gets none says nothing but why.
  std::optional<std::promise<void>> checking_shown;
  try {
    // Its place first: once the worker runs, nothing here may fail.
    workers_.reserve(workers_.size() + 1);
    BatchRequest request{inputs, status_, stop_, batch_ended_};
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::future<void> shown = checking_shown.emplace().get_future();
    std::thread thread([request = std::move(request), ended, shown = std::move(shown)]() mutable {
      shown.wait();
      run_batch(std::move(request));
      ended->store(true);
    });
    workers_.push_back(Worker{std::move(ended), std::move(thread)});
  } catch (const std::system_error& error) {
    // No worker will take the closing step: it is taken here.
    if (batch_ended_) batch_ended_(BatchOutcome::Failed);
    return {StartOutcome::Kind::CouldNotStart, error.what()};
  } catch (...) {
    // The request or the worker's own record could not be had: the batch
    // ends as one whose memory ran out, before it began.
    try {
      set_failure(status_, std::string(texts::kOutOfMemory));
    } catch (...) {
    }
    if (batch_ended_) batch_ended_(BatchOutcome::Failed);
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

bool BatchLauncher::wait_for(std::chrono::milliseconds most) {
  const auto deadline = std::chrono::steady_clock::now() + most;
  auto all_ended = [this] {
    return std::all_of(workers_.begin(), workers_.end(), [](const Worker& worker) { return worker.ended->load(); });
  };
  while (!all_ended()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  wait();
  return true;
}

void BatchLauncher::wait() {
  for (Worker& worker : workers_) {
    if (worker.thread.joinable()) worker.thread.join();
  }
  workers_.clear();
}

}  // namespace batch
