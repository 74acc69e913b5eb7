/*
 * Sorts CP437 bytes into line graphics and gives an ASCII character for the rest. LineGlyphOf has
 * to be asked first, because AsciiFallback does not look for line graphics: 0xC4 is kHorizontal in
 * the one and "?" in the other.
 */
#include "platform/console/terminal/glyphs.h"

namespace veldc::console {

LineGlyph LineGlyphOf(uint8_t c) {
  switch (c) {
    case 0xB0:
    case 0xB1:
    case 0xB2:
      return LineGlyph::kShade;
    case 0xDB:
    // The half blocks 0xDC to 0xDF are shown as full ones.
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
      return LineGlyph::kBlock;
    case 0xFE:
    case 0xF9:
    case 0xFA:
    case 0x07:
      return LineGlyph::kBullet;
    case 0xB3:
    case 0xBA:
      return LineGlyph::kVertical;
    case 0xC4:
    case 0xCD:
      return LineGlyph::kHorizontal;
    // Each corner and tee gathers four forms, single, double and the two mixed ones: here ┌, ╔, ╒
    // and ╓.
    case 0xDA:
    case 0xC9:
    case 0xD5:
    case 0xD6:
      return LineGlyph::kTopLeft;
    case 0xBF:
    case 0xBB:
    case 0xB7:
    case 0xB8:
      return LineGlyph::kTopRight;
    case 0xC0:
    case 0xC8:
    case 0xD3:
    case 0xD4:
      return LineGlyph::kBottomLeft;
    case 0xD9:
    case 0xBC:
    case 0xBD:
    case 0xBE:
      return LineGlyph::kBottomRight;
    case 0xC3:
    case 0xC6:
    case 0xC7:
    case 0xCC:
      return LineGlyph::kTeeLeft;
    case 0xB4:
    case 0xB5:
    case 0xB6:
    case 0xB9:
      return LineGlyph::kTeeRight;
    case 0xC2:
    case 0xCB:
    case 0xD1:
    case 0xD2:
      return LineGlyph::kTeeTop;
    case 0xC1:
    case 0xCA:
    case 0xCF:
    case 0xD0:
      return LineGlyph::kTeeBottom;
    case 0xC5:
    case 0xCE:
    case 0xD7:
    case 0xD8:
      return LineGlyph::kCross;
    default:
      return LineGlyph::kNone;
  }
}

char AsciiFallback(uint8_t c) {
  if (c == 0) return ' ';
  if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
  if (c == 0xFF) return ' ';  // the no-break space
  // Control codes, 0x7F and accented letters end up here.
  return '?';
}

}  // namespace veldc::console
