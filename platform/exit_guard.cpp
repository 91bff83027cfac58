#include "platform/exit_guard.h"

#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

std::mutex guarded;

}  // namespace

ExitGuard::ExitGuard() { guarded.lock(); }

ExitGuard::~ExitGuard() { guarded.unlock(); }

void exit_between_guards(int status) {
  guarded.lock();
  std::_Exit(status);
}

}  // namespace platform
