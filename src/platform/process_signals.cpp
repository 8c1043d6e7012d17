#include "platform/process_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <initializer_list>

namespace glomix {
namespace {

volatile sig_atomic_t caughtSignal = 0;
int signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: a store and a write.
void OnTerminationSignal(int signal) {
  caughtSignal = signal;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

bool CatchTerminationSignals() {
  if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND: the handler runs once; a repeated signal takes the default action.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    // A signal ignored by whoever started the program (nohup, a background job) stays ignored.
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
  return true;
}

int TerminationSignal() { return caughtSignal; }

int TerminationSignalFd() { return signalPipe[0]; }

}  // namespace glomix
