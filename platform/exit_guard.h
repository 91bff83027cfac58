#pragma once

#include <string>

namespace platform {

class Folder;

[[noreturn]] void exit_between_guards(int status);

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

// A file under a temporary name that the process removes if it ends between
// guards while the file is still held here: a copy being written where the
// folder can make no file without a name. Let go when the file takes its
// name or is removed. The folder must outlive it.
class RemovedAtExit {
 public:
  RemovedAtExit(const Folder& folder, std::string name);
  ~RemovedAtExit();
  RemovedAtExit(const RemovedAtExit&) = delete;
  RemovedAtExit& operator=(const RemovedAtExit&) = delete;

 private:
  friend void exit_between_guards(int status);  // removes the files held
  const Folder& folder_;
  const std::string name_;
};

// Ends the process at once with `status`, as soon as no ExitGuard is held,
// and holds the work that would take one from then on. The files held by a
// RemovedAtExit are removed; nothing more is written or flushed: for a
// program whose work cannot stop in time.
[[noreturn]] void exit_between_guards(int status);

}  // namespace platform
