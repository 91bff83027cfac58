#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/busy_flag.h"
#include "batch/batch_inputs.h"
#include "batch/batch_launcher.h"
#include "batch/batch_request.h"
#include "batch/set_status.h"

namespace app {

// What a batch does to the window's button. `deactivate` runs on the thread
// that presses; `batch_ended` on the worker, as its closing step, or on the
// pressing thread when the worker could not start.
struct ButtonCalls {
  std::function<void()> deactivate;
  std::function<void(batch::BatchOutcome)> batch_ended;
};

// The batch's launcher as the window uses it: a press starts a batch unless
// the file name or the count is empty or a batch runs, and the busy flag and
// the button follow every batch from its start to its closing step.
class WindowLauncher {
 public:
  WindowLauncher(batch::StatusChannel status, std::shared_ptr<BusyFlag> busy_flag, ButtonCalls button);

  // Nothing when the press is ignored: then nothing changed. Otherwise sets
  // the busy flag, deactivates the button and starts the batch; its closing
  // step clears the busy flag before it gives the button back.
  std::optional<batch::StartOutcome> start(const batch::BatchInputs& inputs);

  // As BatchLauncher's: asked as the window closes, from the UI thread.
  void request_stop();
  void wait();
  bool wait_for(std::chrono::milliseconds most);

 private:
  std::shared_ptr<BusyFlag> busy_flag_;
  std::function<void()> deactivate_;
  batch::BatchLauncher launcher_;
};

}  // namespace app
