/*
 * Runs each batch on its own thread and keeps that thread beside a flag that tells when it has
 * ended. A call that passes the input and busy checks marks the batch as running, sweeps out ended
 * workers and moves a request into a new thread for run_batch. The requests share one stop source,
 * so a single request_stop() reaches them all.
 */
#include "batch/create_action.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "batch/run_batch.h"

namespace batch {

CreateAction::CreateAction(StatusChannel status, std::shared_ptr<BusyFlag> busy_flag,
                           ButtonCalls button)
    : status_(std::move(status)), busy_flag_(std::move(busy_flag)), button_(std::move(button)) {}

CreateAction::~CreateAction() {
  // Must precede wait(), which would otherwise last until a running batch finished by itself.
  request_stop();
  wait();
}

bool CreateAction::operator()(const BatchInputs& inputs) {
  if (inputs.file_name.empty() || inputs.count_text.empty()) return false;
  if (busy_flag_->get()) return false;
  busy_flag_->set(true);
  if (button_.deactivate) button_.deactivate();
  set_status(status_, "Đang kiểm tra file...");

  // A worker that has ended is joined at once; one that is still in its
  // closing steps stays listed until the program waits for it.
  std::erase_if(workers_, [](const Worker& worker) { return worker.ended->load(); });

  BatchRequest request{inputs.file_name, inputs.output_folder, inputs.count_text, status_,
                       busy_flag_,       button_.batch_ended,  stop_.get_token(),  inputs.options};
  auto ended = std::make_shared<std::atomic<bool>>(false);
  try {
    std::jthread thread([request = std::move(request), ended]() mutable {
      run_batch(std::move(request));
      // Stored last, so a sweep that reads true joins a thread with almost nothing left to do.
      ended->store(true);
    });
    workers_.push_back(Worker{std::move(ended), std::move(thread)});
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "jarclone: cannot start the worker thread: %s\n", error.what());
    std::exit(EXIT_FAILURE);
  }
  return true;
}

void CreateAction::request_stop() { stop_.request_stop(); }

void CreateAction::wait() {
  for (Worker& worker : workers_) {
    if (worker.thread.joinable()) worker.thread.join();
  }
  workers_.clear();
}

}  // namespace batch
