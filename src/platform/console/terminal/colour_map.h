#pragma once

#include <cstdint>

// The sixteen text colours and eight backgrounds of an attribute byte in the colours a
// terminal has. Terminals with sixteen colours or more get the bright ones as colours
// 8 to 15; with eight, a bright text colour is the dark one in bold, which such
// terminals show bright. Without colours at all, a background other than black is
// shown in reverse.

namespace veldc::console {

struct TerminalColour {
  int fg = 7;  // terminal colour numbers (0 black, 1 red, 2 green, 3 yellow, ...)
  int bg = 0;
  bool bold = false;     // the only way to a bright text colour
  bool reverse = false;  // terminals without colours

  friend bool operator==(const TerminalColour&, const TerminalColour&) = default;
};

// The terminal colour of a text-mode colour 0-7 (blue and red, cyan and brown swap
// places between the two orders).
int TerminalColourOf(int pcColour);

// The colours of an attribute byte on a terminal with `colours` colours (0: none).
TerminalColour MapAttribute(uint8_t attribute, int colours);

}  // namespace veldc::console
