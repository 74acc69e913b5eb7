#pragma once

// Signals that end a call. A hang-up, a termination request or an interrupt is only
// recorded, so that the door can leave through its own exit path (and run its leaving
// routine); a broken pipe no longer ends the program but shows up as a failed write.
// Child programs start with the default handling of all of them.

namespace veldc::platform {

// Installs the handlers; later calls do nothing.
void CatchEndSignals();

// The number of the first hang-up, termination or interrupt signal that arrived since
// CatchEndSignals, or 0.
int PendingEndSignal();

// While one exists, a hang-up, termination request or interrupt is held back and acts
// (with its usual effect: the default ends the program) once the last one is gone.
// Programs that are ended by these signals put one around each write that must not be
// cut in half, such as saving a message or appending to a stock file. Programs they
// start meanwhile inherit the held-back set, so none are started inside one.
class EndSignalsDeferred {
 public:
  EndSignalsDeferred();
  ~EndSignalsDeferred();
  EndSignalsDeferred(const EndSignalsDeferred&) = delete;
  EndSignalsDeferred& operator=(const EndSignalsDeferred&) = delete;
};

// A short name for a signal number ("SIGHUP"), for log lines.
const char* SignalName(int signal);

}  // namespace veldc::platform
