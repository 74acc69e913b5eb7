/*
 * Checks window drawing, help lines and saved regions by drawing on a ScriptedScreen and reading
 * its cells back; no key is read here. Each test builds its own screen, so nothing drawn by one
 * test reaches another. Characters are compared through Text and At, colours through At and
 * RunAttribute, whose -1 for a mixed run can match no attribute and so fails the check.
 * Coordinates count from 1, and both corners belong to the window.
 */
#include "setup/ui/window.h"

#include <gtest/gtest.h>

#include <string>

#include "setup/ui/help_line.h"
#include "ui_test_support.h"

namespace veldc::ui {
namespace {

using test::Attribute;
using test::Cell;
using test::ScriptedScreen;
namespace c = console;

TEST(DrawWindow, DoubleFrameFillTitleAndCursor) {
  ScriptedScreen s;
  // The window uses neither this letter nor these colours, so a cell it missed or wrongly touched
  // shows up.
  s.Fill('x', Attribute(c::kWhite, c::kRed));
  DrawWindow(s.screen, kDoubleFrame, 10, 5, 30, 9, 0, c::kLightCyan, c::kBlack, "Hi");
  const uint8_t frame = Attribute(c::kLightCyan, c::kBlack);
  // t = x2 - length - 4 = 24: "\xB5 Hi \xC6" from 24 to 29.
  EXPECT_EQ(s.screen.Text(10, 5, 21),
            "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB5 Hi \xC6\xBB");
  // Columns 10 to 30 are 21 cells, two of them edges, which leaves 19 blanks where the fill was.
  EXPECT_EQ(s.screen.Text(10, 6, 21), "\xBA" + std::string(19, ' ') + "\xBA");
  EXPECT_EQ(s.screen.Text(10, 9, 21), "\xC8" + std::string(19, '\xCD') + "\xBC");
  // Columns 26 and 27 hold the two title letters, which alone are yellow; the bracket and blank
  // before them keep the frame colour.
  EXPECT_EQ(s.screen.At(26, 5).attribute, Attribute(c::kYellow, c::kBlack));
  EXPECT_EQ(s.screen.At(27, 5).attribute, Attribute(c::kYellow, c::kBlack));
  EXPECT_EQ(s.screen.At(24, 5).attribute, frame);
  EXPECT_EQ(s.screen.At(25, 5).attribute, frame);
  EXPECT_EQ(s.RunAttribute(10, 7, 21), frame);
  // Nothing outside the rectangle, and no shadow without the argument 1.
  EXPECT_EQ(s.screen.At(31, 6), (Cell{'x', Attribute(c::kWhite, c::kRed)}));
  EXPECT_EQ(s.screen.At(15, 10), (Cell{'x', Attribute(c::kWhite, c::kRed)}));
  EXPECT_EQ(s.screen.CursorX(), 30);
  EXPECT_EQ(s.screen.CursorY(), 9);
  EXPECT_EQ(s.screen.CurrentAttribute(), frame);
}

TEST(DrawWindow, SingleFrameCharacters) {
  ScriptedScreen s;
  // The title block starts at 12 - 2 - 4 = 6, which leaves columns 2 to 5 as plain edge.
  DrawWindow(s.screen, kSingleFrame, 1, 1, 12, 3, 0, c::kWhite, c::kBlue, "Ab");
  EXPECT_EQ(s.screen.Text(1, 1, 12), "\xDA\xC4\xC4\xC4\xC4\xB4 Ab \xC3\xBF");
  EXPECT_EQ(s.screen.Text(1, 2, 12), "\xB3          \xB3");
  EXPECT_EQ(s.screen.Text(1, 3, 12), "\xC0" + std::string(10, '\xC4') + "\xD9");
}

TEST(DrawWindow, TitleLengthLimit) {
  // x2 - x1 - 5 = 10 characters fit, the right bracket next to the corner; 11 do not.
  struct Case {
    std::string title;
    // The 16 cells from column 5 to 20, corners included.
    std::string topEdge;
  };
  const Case cases[] = {
      {"0123456789", "\xC9\xB5 0123456789 \xC6\xBB"},
      {"0123456789A", "\xC9" + std::string(14, '\xCD') + "\xBB"},
      {"", "\xC9" + std::string(14, '\xCD') + "\xBB"},
  };
  for (const Case& k : cases) {
    ScriptedScreen s;
    // Ten characters put the left bracket at 20 - 10 - 4 = 6, beside the corner; an eleventh would
    // put it on column 5, the corner itself.
    DrawWindow(s.screen, kDoubleFrame, 5, 3, 20, 6, 0, c::kLightCyan, c::kBlack, k.title);
    EXPECT_EQ(s.screen.Text(5, 3, 16), k.topEdge) << k.title;
  }
}

TEST(DrawShadow, KeepsLettersAndDarkensShades) {
  ScriptedScreen s;
  // The setup's background pattern with a word on it.
  s.Fill(177, Attribute(c::kLightGrey, c::kBlack));
  // Both cells lie where the shadow will fall: the letter must survive it, and shade 176 must come
  // out as 178 like the 177 around it.
  s.screen.Put(31, 8, Cell{'Q', Attribute(c::kWhite, c::kBlue)});
  s.screen.Put(25, 9, Cell{176, Attribute(c::kWhite, c::kBlue)});
  // The window is 11 columns wide, so the shadow column is 20 + 11 = 31.
  DrawWindow(s.screen, kDoubleFrame, 20, 3, 30, 8, 1, c::kLightCyan, c::kBlack);
  const uint8_t shadow = Attribute(c::kDarkGrey, c::kBlack);
  // The column right of the window, rows 4 to 9; the row below, columns 22 to 30.
  for (int y = 4; y <= 9; ++y) {
    const uint8_t expected = y == 8 ? 'Q' : 178;
    EXPECT_EQ(s.screen.At(31, y), (Cell{expected, shadow})) << y;
  }
  for (int x = 22; x <= 30; ++x) EXPECT_EQ(s.screen.At(x, 9), (Cell{178, shadow})) << x;
  // Outside the shadow the background is untouched.
  EXPECT_EQ(s.screen.At(31, 3), (Cell{177, Attribute(c::kLightGrey, c::kBlack)}));
  // The shadow row starts two columns in from the left edge, so column 21 stays as it was.
  EXPECT_EQ(s.screen.At(21, 9), (Cell{177, Attribute(c::kLightGrey, c::kBlack)}));
  EXPECT_EQ(s.screen.At(32, 9), (Cell{177, Attribute(c::kLightGrey, c::kBlack)}));
  EXPECT_EQ(s.screen.At(31, 10), (Cell{177, Attribute(c::kLightGrey, c::kBlack)}));
}

TEST(DrawShadow, AtTheScreenEdgeDrawsOnlyWhatIsOnScreen) {
  ScriptedScreen s;
  // The shadow would fall on column 81 and row 26, both past the screen's edge, so none of it is
  // drawn.
  DrawWindow(s.screen, kDoubleFrame, 60, 20, 80, 25, 1, c::kLightCyan, c::kBlack);
  EXPECT_EQ(s.screen.At(80, 25).character, 188);
  EXPECT_EQ(s.screen.At(59, 24).character, ' ');
}

TEST(DrawFrame, RedrawsEdgesOnlyAndDropsTheTitle) {
  ScriptedScreen s;
  DrawWindow(s.screen, kDoubleFrame, 5, 6, 57, 11, 1, c::kLightCyan, c::kBlack, "Color Setup");
  PutTextAt(s.screen, 8, 8, c::kWhite, c::kBlack, "inside");
  // The top edge is rewritten from column 6 to 56, which covers the title; the text in row 8 lies
  // inside the frame and is not touched.
  DrawFrame(s.screen, kDoubleFrame, 5, 6, 57, 11, c::kBlue, c::kBlack);
  EXPECT_EQ(s.screen.Text(5, 6, 53), "\xC9" + std::string(51, '\xCD') + "\xBB");
  EXPECT_EQ(s.RunAttribute(5, 6, 53), Attribute(c::kBlue, c::kBlack));
  EXPECT_EQ(s.screen.At(5, 8), (Cell{186, Attribute(c::kBlue, c::kBlack)}));
  EXPECT_EQ(s.screen.Text(8, 8, 6), "inside");
  EXPECT_EQ(s.RunAttribute(8, 8, 6), Attribute(c::kWhite, c::kBlack));
  // The shadow stays as it was.
  EXPECT_EQ(s.screen.At(58, 8).attribute, Attribute(c::kDarkGrey, c::kBlack));
}

TEST(HelpLines, CentredAndLeftAligned) {
  ScriptedScreen s;
  ShowMenuHelp(s.screen, "left");
  EXPECT_EQ(s.screen.Text(1, 24, 6), "left  ");
  // One attribute over all 80 cells shows that the colour runs on past the end of the text.
  EXPECT_EQ(s.RunAttribute(1, 24, 80), Attribute(c::kWhite, c::kBlack));

  // Column (80 - 6) / 2 = 37, the rest of the row light grey.
  ShowHelpLine(s.screen, "centre");
  EXPECT_EQ(s.screen.Text(1, 24), std::string(36, ' ') + "centre" + std::string(38, ' '));
  EXPECT_EQ(s.RunAttribute(1, 24, 80), Attribute(c::kBlack, c::kLightGrey));

  // A help text longer than the row does not run into row 25.
  ShowMenuHelp(s.screen, std::string(85, 'h'));
  EXPECT_EQ(s.screen.Text(1, 25, 5), "     ");
}

TEST(SavedRegion, PutsCellsBackTwoBytesACell) {
  ScriptedScreen s;
  PutTextAt(s.screen, 3, 2, c::kYellow, c::kBlue, "abc");
  // Two columns by two rows at two bytes a cell make 8 bytes.
  std::vector<uint8_t> buffer(c::Screen::RegionBytes(3, 2, 4, 3));
  s.screen.SaveRegion(3, 2, 4, 3, buffer.data());
  EXPECT_EQ(buffer.size(), 8u);
  // Cells are stored row by row, the character before its attribute, so byte 4 is the blank at
  // column 3 of row 3.
  EXPECT_EQ(buffer[0], 'a');
  EXPECT_EQ(buffer[1], Attribute(c::kYellow, c::kBlue));
  EXPECT_EQ(buffer[2], 'b');
  EXPECT_EQ(buffer[4], ' ');
  EXPECT_EQ(c::Screen::RegionBytes(1, 1, 80, 25), 4000);
  {
    // The destructor puts the cells back at the closing brace, so the checks must stand after this
    // scope.
    SavedRegion saved(s.screen, 1, 1, 80, 25);
    DrawWindow(s.screen, kDoubleFrame, 1, 1, 80, 25, 0, c::kWhite, c::kRed);
  }
  EXPECT_EQ(s.screen.Text(3, 2, 4), "abc ");
  EXPECT_EQ(s.screen.At(1, 1), Cell{});
}

}  // namespace
}  // namespace veldc::ui
