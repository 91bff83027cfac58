#include "platform/stop_signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr unsigned char kWorkEnded = 0;

// The self-pipe: a signal handler may do little more than write a byte, so it
// writes the signal's number, and wait_for_stop() reads it.
int wake_read = -1;
int wake_write = -1;

void wake(unsigned char what) {
  const int saved = errno;
  // Non-blocking: a full pipe already holds a reason to wake.
  (void)!::write(wake_write, &what, 1);
  errno = saved;
}

extern "C" void on_stop_signal(int number) { wake(static_cast<unsigned char>(number)); }

}  // namespace

bool catch_stop_signals() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  if (::fcntl(fds[1], F_SETFL, O_NONBLOCK) != 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  wake_read = fds[0];
  wake_write = fds[1];
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // Interrupted calls go on; the handler is the default again after one signal.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  // sigaction fails only for a number that is no signal or one that cannot be
  // caught (EINVAL); these are valid, catchable signals.
  for (int number : kStopSignals) (void)::sigaction(number, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  (void)::sigaction(SIGPIPE, &ignore, nullptr);
  return true;
}

int wait_for_stop() {
  unsigned char what = kWorkEnded;
  ssize_t n;
  do {
    n = ::read(wake_read, &what, 1);
  } while (n < 0 && errno == EINTR);
  if (n != 1 || what == kWorkEnded) return 0;
  return 128 + what;
}

bool wait_for_work_ended(int milliseconds) {
  pollfd waiting{wake_read, POLLIN, 0};
  for (;;) {
    // A signal's handler interrupts the wait; the time left starts again,
    // which a stop's own wait can afford.
    const int ready = ::poll(&waiting, 1, milliseconds);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    unsigned char what = 0;
    if (::read(wake_read, &what, 1) != 1) return false;
    if (what == kWorkEnded) return true;
  }
}

void notify_work_ended() { wake(kWorkEnded); }

void notify_broken_pipe() { wake(static_cast<unsigned char>(SIGPIPE)); }

}  // namespace platform
