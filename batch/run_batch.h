#pragma once

#include "batch/batch_request.h"

namespace batch {

// One whole batch, on the worker thread: find the source JAR, check the
// count, prepare the output folder, write the copies, report every stage;
// then, on every path, clear the busy flag and hand the end to the front end.
void run_batch(BatchRequest request);

}  // namespace batch
