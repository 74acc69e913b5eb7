#pragma once

#include <cstdint>

// What a terminal shows for a CP437 character when it cannot show Unicode (a locale
// other than UTF-8): ASCII as it is, the line-drawing characters as the terminal's own
// line graphics (double lines as single ones), blocks and shades as its block and
// board, anything else as "?".

namespace veldc::console {

enum class LineGlyph {
  kNone,  // not a line-drawing character
  kHorizontal,
  kVertical,
  kTopLeft,
  kTopRight,
  kBottomLeft,
  kBottomRight,
  kTeeLeft,    // ├: a line from the right joins a vertical one
  kTeeRight,   // ┤
  kTeeTop,     // ┬
  kTeeBottom,  // ┴
  kCross,
  kShade,
  kBlock,
  kBullet,
};

// The line graphic of a CP437 character, kNone when it has none.
LineGlyph LineGlyphOf(uint8_t character);

// The ASCII character shown for a CP437 character that has no line graphic.
char AsciiFallback(uint8_t character);

}  // namespace veldc::console
