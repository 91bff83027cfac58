#include <windows.h>

#include "platform/stop_signals.h"

namespace platform {
namespace {

// The exit statuses of the POSIX side, for the same causes: Ctrl-C and
// Ctrl-Break as SIGINT, a closed console as SIGHUP, the end of the session
// as SIGTERM, a closed pipe as SIGPIPE.
constexpr int kInterrupt = 128 + 2;
constexpr int kHangUp = 128 + 1;
constexpr int kTerminate = 128 + 15;
constexpr int kBrokenPipe = 128 + 13;
constexpr int kNone = -1;

// The first reason to stop, or kNone; 0 is the end of the work. The console's
// handler runs on a thread of its own, so a lock and a condition do here what
// the self-pipe does on POSIX.
SRWLOCK lock = SRWLOCK_INIT;
CONDITION_VARIABLE woken = CONDITION_VARIABLE_INIT;
int reason = kNone;
bool work_ended = false;
// Which kinds of event came already: a second one of a kind is left to
// Windows, which ends the process.
bool seen[CTRL_SHUTDOWN_EVENT + 1] = {};

void wake(int why) {
  AcquireSRWLockExclusive(&lock);
  if (reason == kNone) reason = why;
  ReleaseSRWLockExclusive(&lock);
  WakeAllConditionVariable(&woken);
}

BOOL WINAPI on_console_event(DWORD event) {
  int status = kInterrupt;
  if (event == CTRL_CLOSE_EVENT) status = kHangUp;
  if (event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) status = kTerminate;
  AcquireSRWLockExclusive(&lock);
  const bool again = event <= CTRL_SHUTDOWN_EVENT && seen[event];
  if (event <= CTRL_SHUTDOWN_EVENT) seen[event] = true;
  ReleaseSRWLockExclusive(&lock);
  if (again) return FALSE;
  wake(status);
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // For the other events Windows ends the process as soon as this returns:
  // it does not, and the program stops and exits within the few seconds
  // Windows allows, with its own status.
  Sleep(INFINITE);
  return TRUE;
}

}  // namespace

bool catch_stop_signals() { return SetConsoleCtrlHandler(on_console_event, TRUE) != 0; }

int wait_for_stop() {
  AcquireSRWLockExclusive(&lock);
  while (reason == kNone) SleepConditionVariableSRW(&woken, &lock, INFINITE, 0);
  const int why = reason;
  ReleaseSRWLockExclusive(&lock);
  return why;
}

bool wait_for_work_ended(int milliseconds) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  AcquireSRWLockExclusive(&lock);
  for (ULONGLONG now = GetTickCount64(); !work_ended && now < deadline; now = GetTickCount64()) {
    SleepConditionVariableSRW(&woken, &lock, static_cast<DWORD>(deadline - now), 0);
  }
  const bool ended = work_ended;
  ReleaseSRWLockExclusive(&lock);
  return ended;
}

void notify_work_ended() {
  AcquireSRWLockExclusive(&lock);
  work_ended = true;
  ReleaseSRWLockExclusive(&lock);
  wake(0);
}

void notify_broken_pipe() { wake(kBrokenPipe); }

}  // namespace platform
