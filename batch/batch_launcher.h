#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_inputs.h"
#include "batch/batch_request.h"
#include "batch/busy_flag.h"
#include "batch/set_status.h"

namespace batch {

// What the launcher does to the front end's button. `deactivate` runs on the
// calling thread; `batch_ended` on the worker, as its closing step, or on the
// calling thread when the worker could not start.
struct ButtonCalls {
  std::function<void()> deactivate;
  std::function<void(BatchOutcome)> batch_ended;
};

// What one start came to. The launcher ends nothing and shows nothing of it:
// the front end decides what the user sees.
struct StartOutcome {
  enum class Kind {
    Started,        // a worker runs the batch
    Refused,        // an empty file name or count, or a batch runs: nothing changed
    CouldNotStart,  // the system gave no thread; no message was shown, the busy
                    // flag is clear and the button given back (batch_ended, Failed)
    Failed,         // memory for the batch could not be had: its failure is
                    // shown, the busy flag is clear and the button given back
  };
  Kind kind;
  // CouldNotStart: the system's reason, in its words.
  std::string why;
};

// Starts batches on worker threads, as either front end asks, and holds for
// the whole run what they share: the status channel, the busy flag, the
// button calls, and the workers it started, so that the program can stop
// them and wait for them before it exits.
class BatchLauncher {
 public:
  BatchLauncher(StatusChannel status, std::shared_ptr<BusyFlag> busy_flag, ButtonCalls button);
  // Stops and waits for any running worker.
  ~BatchLauncher();
  BatchLauncher(const BatchLauncher&) = delete;
  BatchLauncher& operator=(const BatchLauncher&) = delete;

  // Starts a batch on a new worker thread, unless the file name or the count
  // is empty or a batch is running; then nothing changes.
  StartOutcome start(const BatchInputs& inputs);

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
