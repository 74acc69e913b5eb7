#include "platform/console/terminal/colour_map.h"

#include <gtest/gtest.h>

#include "platform/console/screen.h"
#include "platform/console/terminal/glyphs.h"

namespace veldc::console {
namespace {

struct ColourCase {
  int fg;
  int bg;
  int colours;
  // Text colour, background, bold and reverse, in that order.
  TerminalColour shown;
};

TEST(ColourMapTest, TextModeColoursInTheTerminalsOwn) {
  // Text mode and terminals number red and blue the other way round: kBlue becomes 4 and kRed 1.
  // Bright colours add 8, so light cyan is 6 + 8 = 14.
  const ColourCase cases[] = {
      // sixteen colours: the bright ones are colours of their own
      {kLightCyan, kBlack, 16, {14, 0, false, false}},
      {kBlue, kLightGrey, 16, {4, 7, false, false}},
      {kYellow, kMagenta, 16, {11, 5, false, false}},
      {kDarkGrey, kBlack, 256, {8, 0, false, false}},
      {kBrown, kCyan, 16, {3, 6, false, false}},
      {kRed, kBlue, 16, {1, 4, false, false}},
      // eight colours: bright text is the dark colour in bold
      {kLightCyan, kBlack, 8, {6, 0, true, false}},
      {kDarkGrey, kBlack, 8, {0, 0, true, false}},
      {kWhite, kBlue, 8, {7, 4, true, false}},
      {kCyan, kBlack, 8, {6, 0, false, false}},
      // no colours: backgrounds in reverse
      {kBlue, kLightGrey, 0, {7, 0, false, true}},
      {kYellow, kBlack, 0, {7, 0, true, false}},
  };
  for (const ColourCase& c : cases) {
    EXPECT_EQ(MapAttribute(Attribute(c.fg, c.bg), c.colours), c.shown)
        << "fg " << c.fg << " bg " << c.bg << " on " << c.colours << " colours";
  }
}

TEST(ColourMapTest, ABackgroundOfEightOrMoreIsTheDarkOne) {
  // The background counts modulo 8, so kLightBlue and kBlue give the same result.
  EXPECT_EQ(MapAttribute(Attribute(kWhite, kLightBlue), 16),
            MapAttribute(Attribute(kWhite, kBlue), 16));
}

TEST(GlyphsTest, LineDrawingWithoutUnicode) {
  // Double and mixed lines share the single-line glyphs: 0xC9, a double corner, is kTopLeft, and
  // 0xB5 is kTeeRight.
  const struct {
    uint8_t character;
    LineGlyph glyph;
  } cases[] = {
      {0xC9, LineGlyph::kTopLeft},    {0xBB, LineGlyph::kTopRight},
      {0xC8, LineGlyph::kBottomLeft}, {0xBC, LineGlyph::kBottomRight},
      {0xCD, LineGlyph::kHorizontal}, {0xBA, LineGlyph::kVertical},
      {0xB5, LineGlyph::kTeeRight},   {0xC6, LineGlyph::kTeeLeft},
      {0xB1, LineGlyph::kShade},      {0xB2, LineGlyph::kShade},
      {0xFE, LineGlyph::kBullet},     {'A', LineGlyph::kNone},
      {0x82, LineGlyph::kNone},
  };
  // Without the cast to int a failure would print the byte as a character.
  for (const auto& c : cases) EXPECT_EQ(LineGlyphOf(c.character), c.glyph) << int(c.character);
  EXPECT_EQ(AsciiFallback('A'), 'A');
  EXPECT_EQ(AsciiFallback(0), ' ');
  EXPECT_EQ(AsciiFallback(0x82), '?');
}

}  // namespace
}  // namespace veldc::console
