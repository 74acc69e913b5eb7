#pragma once

#include <cstdint>

// One key as the setup reads it: an ordinary character (codes 1 to 255) or an extended
// key, which the PC keyboard delivers as a 0 followed by a scan code. Whether a key is
// extended is decided for every key on its own: "H" (72) is not Up (scan code 72).

namespace veldc::console {

struct KeyEvent {
  bool extended = false;
  uint8_t code = 0;  // the CP437 character, or the scan code of an extended key

  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Characters with a meaning of their own.
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEscape = 27;

// Scan codes of the extended keys in use.
namespace scan {
constexpr uint8_t kShiftTab = 15;
constexpr uint8_t kF1 = 59;  // F1 to F10 are 59 to 68
constexpr uint8_t kF10 = 68;
constexpr uint8_t kHome = 71;
constexpr uint8_t kUp = 72;
constexpr uint8_t kPageUp = 73;
constexpr uint8_t kLeft = 75;
constexpr uint8_t kRight = 77;
constexpr uint8_t kEnd = 79;
constexpr uint8_t kDown = 80;
constexpr uint8_t kPageDown = 81;
constexpr uint8_t kIns = 82;
constexpr uint8_t kDel = 83;
constexpr uint8_t kCtrlLeft = 115;
constexpr uint8_t kCtrlRight = 116;
constexpr uint8_t kCtrlEnd = 117;
constexpr uint8_t kCtrlHome = 119;
}  // namespace scan

constexpr KeyEvent CharKey(uint8_t character) {
  return KeyEvent{false, character};
}
constexpr KeyEvent ExtendedKey(uint8_t scanCode) {
  return KeyEvent{true, scanCode};
}

inline bool IsExtended(KeyEvent key, uint8_t scanCode) {
  return key.extended && key.code == scanCode;
}
inline bool IsChar(KeyEvent key, uint8_t character) {
  return !key.extended && key.code == character;
}

}  // namespace veldc::console
