#pragma once

#include "batch/batch_inputs.h"

namespace cli {

// Runs one batch with the window's own launcher and worker, printing every
// status message on standard output as it is set: each on its own line,
// except that on a terminal, unless `plain`, the messages that carry copies
// written share one line drawn again in place from their numbers
// (ProgressLine).
// 0 when every copy was written, 1 when the batch ended with any other
// message or no worker thread could start (told on standard error), 2 when
// the launcher refused the inputs (empty name or count).
// Standard output that cannot be written (a full disk) does not stop the
// batch; at its end the failure is told on standard error and the status is 1.
// On a terminal, control characters in the messages are shown escaped.
// SIGINT, SIGTERM, SIGHUP or a closed standard output stop the batch as
// closing the window does; the status is then 128 + the signal's number
// (141, as for SIGPIPE, for the closed output).
int run_cli_batch(const batch::BatchInputs& inputs, bool plain);

}  // namespace cli
