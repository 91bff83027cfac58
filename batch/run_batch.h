#pragma once

#include "batch/batch_request.h"

namespace batch {

// One whole batch, on the calling thread: find the source JAR, check the
// count, prepare the output folder, write the copies, report every stage;
// then, on every path, hand the end to the front end's closing step.
void run_batch(BatchRequest request);

}  // namespace batch
