#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_request.h"
#include "batch/busy_flag.h"
#include "batch/set_status.h"
#include "jar/copy_options.h"

namespace batch {

// The three texts of the window's inputs, exactly as typed, and what the
// command line may ask beyond them (the window leaves the options off).
struct BatchInputs {
  std::string file_name;
  std::string output_folder;
  std::string count_text;
  jar::CopyOptions options{};
};

// What the action does to the front end's button. `deactivate` runs on the
// calling thread; `batch_ended` on the worker, as its closing step.
struct ButtonCalls {
  std::function<void()> deactivate;
  std::function<void(BatchOutcome)> batch_ended;
};

// The button's action and what it holds for the whole run: the status
// channel, the busy flag, the button calls, and the workers it started, so
// that the program can stop them and wait for them before it exits.
class CreateAction {
 public:
  CreateAction(StatusChannel status, std::shared_ptr<BusyFlag> busy_flag, ButtonCalls button);
  // Stops and waits for any running worker.
  ~CreateAction();
  CreateAction(const CreateAction&) = delete;
  CreateAction& operator=(const CreateAction&) = delete;

  // Starts a batch on a new worker thread, unless the file name or the count
  // is empty or a batch is running; then nothing changes. True when started.
  bool operator()(const BatchInputs& inputs);

  // Asks every running worker, and any started later, to stop at its next
  // entry or copy boundary. Safe from any thread.
  void request_stop();
  // Waits until every worker has ended. The caller must not hold what a
  // worker's closing step takes (the window releases the toolkit lock).
  void wait();

 private:
  struct Worker {
    std::shared_ptr<std::atomic<bool>> ended;
    std::jthread thread;
  };

  StatusChannel status_;
  std::shared_ptr<BusyFlag> busy_flag_;
  ButtonCalls button_;
  // One for the whole run: the program stops batches only when it closes.
  std::stop_source stop_;
  std::vector<Worker> workers_;
};

}  // namespace batch
