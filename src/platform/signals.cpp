#include "platform/signals.h"

#include <signal.h>

#include <csignal>

namespace veldc::platform {
namespace {

volatile std::sig_atomic_t pendingSignal = 0;
bool installed = false;

extern "C" void RecordEndSignal(int signal) {
  if (pendingSignal == 0) pendingSignal = signal;
}

// A handler that does nothing rather than SIG_IGN: an ignored signal stays ignored in
// child programs, a caught one goes back to its default there.
extern "C" void IgnoreBrokenPipe(int) {}

void Install(int signal, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a wait for the caller returns so the flag is seen
  sigaction(signal, &sa, nullptr);
}

int deferDepth = 0;
sigset_t maskBeforeDeferring;

}  // namespace

EndSignalsDeferred::EndSignalsDeferred() {
  if (deferDepth++ > 0) return;
  sigset_t endSignals;
  sigemptyset(&endSignals);
  sigaddset(&endSignals, SIGHUP);
  sigaddset(&endSignals, SIGTERM);
  sigaddset(&endSignals, SIGINT);
  sigprocmask(SIG_BLOCK, &endSignals, &maskBeforeDeferring);
}

EndSignalsDeferred::~EndSignalsDeferred() {
  if (--deferDepth > 0) return;
  // A signal held back meanwhile is delivered here.
  sigprocmask(SIG_SETMASK, &maskBeforeDeferring, nullptr);
}

void CatchEndSignals() {
  if (installed) return;
  installed = true;
  Install(SIGHUP, RecordEndSignal);
  Install(SIGTERM, RecordEndSignal);
  Install(SIGINT, RecordEndSignal);
  Install(SIGPIPE, IgnoreBrokenPipe);
}

int PendingEndSignal() {
  return pendingSignal;
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGHUP:
      return "SIGHUP";
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGPIPE:
      return "SIGPIPE";
    default:
      return "signal";
  }
}

}  // namespace veldc::platform
