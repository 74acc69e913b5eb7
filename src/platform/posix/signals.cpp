#include "platform/signals.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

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

sigset_t EndSignalSet() {
  sigset_t endSignals;
  sigemptyset(&endSignals);
  for (int signal : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaddset(&endSignals, signal);
  return endSignals;
}

}  // namespace

EndSignalsDeferred::EndSignalsDeferred() {
  if (deferDepth++ > 0) return;
  sigset_t endSignals = EndSignalSet();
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

bool EndSignalWaiting() {
  if (pendingSignal != 0) return true;
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  for (int signal : {SIGHUP, SIGTERM, SIGINT, SIGQUIT})
    if (sigismember(&pending, signal) == 1) return true;
  return false;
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
