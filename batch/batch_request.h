#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "batch/busy_flag.h"
#include "batch/set_status.h"
#include "midlet/copy_naming.h"

namespace batch {

// How a batch ended, for the front end's closing step.
enum class BatchOutcome {
  Done,     // every copy written: texts::all_written
  Failed,   // any other final message
  Stopped,  // the program is closing; the batch gave up at a boundary
  NameRefused,  // the name template gives no usable name; nothing was touched
};

// What one worker receives and owns for its whole life. The texts are copies
// of the inputs as typed; later edits do not reach a running batch.
struct BatchRequest {
  std::string file_name;
  std::string output_folder;
  std::string count_text;
  StatusChannel status;
  std::shared_ptr<BusyFlag> busy_flag;
  // The front end's part of the closing steps: the window re-activates its
  // button under the toolkit lock and posts one last notification; the
  // command line keeps the outcome.
  std::function<void(BatchOutcome)> batch_ended;
  // Set when the program closes: the worker stops at the next entry or copy.
  std::stop_token stop;
  jar::CopyOptions options;
};

}  // namespace batch
