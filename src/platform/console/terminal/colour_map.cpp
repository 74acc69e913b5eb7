/*
 * Translates attribute bytes by table lookup, handling the brightness of the text colour apart
 * from its base colour.
 */
#include "platform/console/terminal/colour_map.h"

namespace veldc::console {

int TerminalColourOf(int pcColour) {
  // black, blue, green, cyan, red, magenta, brown, light grey
  static constexpr int kOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kOrder[pcColour & 7];
}

TerminalColour MapAttribute(uint8_t attribute, int colours) {
  const int fg = attribute & 0x0F;
  const int bg = (attribute >> 4) & 0x07;
  TerminalColour out;
  if (colours < 8) {
    out.fg = 7;
    out.bg = 0;
    out.bold = fg >= 8;
    out.reverse = bg != 0;
    return out;
  }
  // Attribute 0x1E has fg 14 and bg 1: with 16 colours it becomes fg 3 + 8 = 11 on 4, with 8
  // colours a bold 3 on 4.
  out.bg = TerminalColourOf(bg);
  out.fg = TerminalColourOf(fg);
  if (fg >= 8) {
    if (colours >= 16) {
      out.fg += 8;
    } else {
      out.bold = true;
    }
  }
  return out;
}

}  // namespace veldc::console
