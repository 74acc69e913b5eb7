#include "platform/signal_hold.h"

#include <signal.h>

#include <initializer_list>
#include <new>

namespace veldc::platform {

static_assert(sizeof(sigset_t) <= 128 && alignof(sigset_t) <= 8);

// The programs are single-threaded, so the process mask is the thread's mask.
EndSignalsHeld::EndSignalsHeld() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&ending, signal);
  held_ = sigprocmask(SIG_BLOCK, &ending, new (saved_) sigset_t) == 0;
}

EndSignalsHeld::~EndSignalsHeld() {
  if (held_) sigprocmask(SIG_SETMASK, std::launder(reinterpret_cast<sigset_t*>(saved_)), nullptr);
}

}  // namespace veldc::platform
