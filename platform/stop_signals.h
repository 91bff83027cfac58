#pragma once

namespace platform {

// How a command-line program learns that it should stop before its work is
// done: a signal that asks a process to end (SIGINT, SIGTERM, SIGHUP), or a
// standard output whose reader has gone.
//
// From the call on, those signals are caught for the rest of the process; a
// second one of the same kind ends it as it would have ended without this.
// SIGPIPE is ignored, so that a closed pipe shows as a write that fails with
// EPIPE (see is_broken_pipe) instead of ending the process in the middle of a
// copy. False when the signals cannot be caught; then nothing has changed.
// On Windows the console's events stand for the signals (Ctrl-C and
// Ctrl-Break for SIGINT, closing the console for SIGHUP, logging off and
// shutting down for SIGTERM), with the same exit statuses.
bool catch_stop_signals();

// After catch_stop_signals(): waits for the first of a caught signal,
// notify_broken_pipe() and notify_work_ended(). Gives 0 for the end of the
// work, else the exit status a shell expects for the signal: 128 + its number
// (141 for a closed pipe, as for SIGPIPE).
int wait_for_stop();

// After wait_for_stop() gave a stop: waits at most `milliseconds` for
// notify_work_ended(); false when the work goes on.
bool wait_for_work_ended(int milliseconds);

// Safe from any thread.
void notify_work_ended();
void notify_broken_pipe();

}  // namespace platform
