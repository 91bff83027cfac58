#include "platform/exit_guard.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/folder.h"

namespace platform {
namespace {

std::mutex guarded;

// The temporary files to remove at an exit between guards.
std::mutex held_files;
std::vector<const RemovedAtExit*>& removed_at_exit() {
  static std::vector<const RemovedAtExit*> files;
  return files;
}

}  // namespace

ExitGuard::ExitGuard() { guarded.lock(); }

ExitGuard::~ExitGuard() { guarded.unlock(); }

RemovedAtExit::RemovedAtExit(const Folder& folder, std::string name) : folder_(folder), name_(std::move(name)) {
  std::lock_guard<std::mutex> lock(held_files);
  removed_at_exit().push_back(this);
}

RemovedAtExit::~RemovedAtExit() {
  std::lock_guard<std::mutex> lock(held_files);
  std::erase(removed_at_exit(), this);
}

void exit_between_guards(int status) {
  guarded.lock();
  // Held to the end: no file is let go, nor a new one held, meanwhile.
  held_files.lock();
  for (const RemovedAtExit* file : removed_at_exit()) (void)file->folder_.remove(file->name_);
  std::_Exit(status);
}

}  // namespace platform
