#pragma once

#include <signal.h>

// Holding back the signals that end a program (hang-up, interrupt, quit, termination)
// while a write that must not stop half-way is in progress: they arrive, with their
// usual effect, once the hold ends. SIGKILL cannot be held; writers order their work
// so that what it leaves is recognisable.

namespace veldc::platform {

class SignalHold {
 public:
  SignalHold();
  ~SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace veldc::platform
