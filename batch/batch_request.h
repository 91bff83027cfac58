#pragma once

#include <functional>

#include "batch/batch_inputs.h"
#include "batch/set_status.h"
#include "batch/stop_flag.h"

namespace batch {

// How a batch ended, for the front end's closing step.
enum class BatchOutcome {
  Done,     // every copy written: texts::all_written
  Failed,   // any other final message
  Stopped,  // the program is closing; the batch gave up at a boundary
  NameRefused,  // the name template gives no usable name; nothing was touched
};

// What one batch receives and owns for its whole life: what every front end
// gives. The inputs are copies of what was typed; later edits do not reach a
// running batch.
struct BatchRequest {
  BatchInputs inputs;
  StatusChannel status;
  // Asked when the program closes: the batch stops at the next entry or copy.
  StopFlag stop;
  // The front end's closing step, run once as the batch ends, whatever its
  // ending: the window clears its busy flag, re-activates its button and
  // posts one last notification; the command line keeps the outcome.
  std::function<void(BatchOutcome)> batch_ended;
};

}  // namespace batch
