#pragma once

namespace platform {

// Work that the process must not end in the middle of: the few calls that
// give a copy its names, so that a copy is named whole or not at all. Held
// while that work runs, on any thread.
class ExitGuard {
 public:
  ExitGuard();
  ~ExitGuard();
  ExitGuard(const ExitGuard&) = delete;
  ExitGuard& operator=(const ExitGuard&) = delete;
};

// Ends the process at once with `status`, as soon as no ExitGuard is held,
// and holds the work that would take one from then on. Nothing more is
// written or flushed: for a program whose work cannot stop in time.
[[noreturn]] void exit_between_guards(int status);

}  // namespace platform
