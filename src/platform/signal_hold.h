#pragma once

// Holds back the signals that end a program (hang-up, interrupt, quit, termination)
// for as long as the object lives, so that a write sequence that must not be cut in
// two runs to its end; a signal that came meanwhile acts when the object goes.

namespace veldc::platform {

class EndSignalsHeld {
 public:
  EndSignalsHeld();
  ~EndSignalsHeld();
  EndSignalsHeld(const EndSignalsHeld&) = delete;
  EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

 private:
  alignas(8) unsigned char saved_[128];  // the signal mask as it was
  bool held_ = false;
};

}  // namespace veldc::platform
