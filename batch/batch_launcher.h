#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_inputs.h"
#include "batch/batch_request.h"
#include "batch/set_status.h"
#include "batch/stop_flag.h"

namespace batch {

// What one start came to. The launcher ends nothing and shows nothing of it:
// the front end decides what the user sees.
struct StartOutcome {
  enum class Kind {
    Started,        // a worker runs the batch
    CouldNotStart,  // the system gave no thread; no message was shown, the
                    // closing step has run (Failed)
    Failed,         // memory for the batch could not be had: its failure is
                    // shown, the closing step has run (Failed)
  };
  Kind kind;
  // CouldNotStart: the system's reason, in its words.
  std::string why;
};

// Starts batches on worker threads, as a desktop front end asks, and holds
// for the whole run what they share: the status channel, the closing step,
// the stop flag, and the workers it started, so that the program can stop
// them and wait for them before it exits. Whether a batch may start now is
// the front end's to decide. A page, which has one thread, runs run_batch
// itself.
class BatchLauncher {
 public:
  BatchLauncher(StatusChannel status, std::function<void(BatchOutcome)> batch_ended);
  // Stops and waits for any running worker.
  ~BatchLauncher();
  BatchLauncher(const BatchLauncher&) = delete;
  BatchLauncher& operator=(const BatchLauncher&) = delete;

  // Starts a batch on a new worker thread.
  StartOutcome start(const BatchInputs& inputs);

  // Asks every running worker, and any started later, to stop at its next
  // entry or copy boundary. Safe from any thread.
  void request_stop();
  // Waits until every worker has ended. The caller must not hold what a
  // worker's closing step takes (the window releases the toolkit lock).
  void wait();
  // The same for at most `most`: false when a worker is still running then.
  bool wait_for(std::chrono::milliseconds most);

 private:
  struct Worker {
    std::shared_ptr<std::atomic<bool>> ended;
    std::thread thread;
  };

  StatusChannel status_;
  std::function<void(BatchOutcome)> batch_ended_;
  // One for the whole run: the program stops batches only when it closes.
  StopFlag stop_;
  std::vector<Worker> workers_;
};

}  // namespace batch
