#pragma once

#include "batch/batch_inputs.h"

namespace cli {

// Runs one batch with the window's own launcher and worker, printing every
// status message as it is set: the messages that end the run with an error
// or a refusal on standard error, the others on standard output, each on its
// own line, except that on a terminal, unless `plain`, the messages that
// carry copies written share one line drawn again in place from their
// numbers (ProgressLine). What the batch notes beside its messages (unsigned
// copies, a source without a MIDlet-Name, where a missing source was looked
// for) goes to standard error, once each.
// The exit status (ExitStatus): Done when every copy was written; Failed when
// the batch ended with any other message or no worker thread could start
// (told on standard error); Usage when the name template gave no usable name.
// Standard output that cannot be written (a full disk) does not stop the
// batch; at its end the failure is told on standard error and the status is
// Failed.
// On a terminal, control characters in the messages are shown escaped.
// SIGINT, SIGTERM, SIGHUP or a closed standard output stop the batch as
// closing the window does; the status is then 128 + the signal's number
// (141, as for SIGPIPE, for the closed output).
int run_cli_batch(const batch::BatchInputs& inputs, bool plain);

}  // namespace cli
