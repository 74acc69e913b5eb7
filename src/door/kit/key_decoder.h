#pragma once

#include <cstdint>
#include <deque>

// Keys out of the bytes a terminal sends: ANSI cursor and function-key sequences are
// consumed, Enter arrives as one CR whether the terminal sends CR, CR LF, CR NUL or
// LF, and in local mode ESC with a letter is an Alt key (the sysop's keys).

namespace veldc::kit {

struct KeyEvent {
  enum Kind : uint8_t { kChar, kAlt } kind = kChar;
  uint8_t code = 0;  // the character (CP437), or the upper-case letter of an Alt key
};

class KeyDecoder {
 public:
  // How long an ESC waits for the rest of a sequence before it counts as a key.
  static constexpr int64_t kEscapeWaitMs = 80;

  void SetAltKeys(bool on) { altKeys_ = on; }
  void Feed(uint8_t byte, int64_t nowMs, std::deque<KeyEvent>* out);
  // Lets a lone ESC (or a sequence that never ended) go after its wait.
  void Flush(int64_t nowMs, std::deque<KeyEvent>* out);
  // An ESC or sequence is still waiting for bytes.
  bool Pending() const { return state_ != kNormal; }

 private:
  enum State : uint8_t { kNormal, kEscape, kCsi, kSs3 } state_ = kNormal;
  void Normal(uint8_t byte, int64_t nowMs, std::deque<KeyEvent>* out);
  bool altKeys_ = false;
  bool afterCr_ = false;
  int sequenceLength_ = 0;
  int64_t escapeAt_ = 0;
};

}  // namespace veldc::kit
