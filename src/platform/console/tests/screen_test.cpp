/*
 * Checks the 80 x 25 text screen: writing, wrapping, scrolling, clearing, coordinates out of range
 * and reading keys. Most tests use a Screen without a backend and look at its cells; the last one
 * gives it a scripted backend, which records a frame for each read.
 */
#include "platform/console/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/scripted_backend.h"

namespace veldc::console {
namespace {

TEST(Screen, WritesAtTheCursorInTheCurrentColours) {
  Screen s;
  EXPECT_EQ(s.At(1, 1), (Cell{' ', Attribute(kLightGrey, kBlack)}));
  s.GotoXY(78, 3);
  s.SetTextColour(kYellow);
  s.SetBackground(kMagenta + 8);  // taken modulo 8
  s.Write("abcd");
  // "abc" fills columns 78 to 80 of row 3, so "d" goes to column 1 of row 4 and leaves the cursor
  // in column 2.
  EXPECT_EQ(s.Text(78, 3, 3), "abc");
  EXPECT_EQ(s.At(1, 4), (Cell{'d', Attribute(kYellow, kMagenta)}));
  EXPECT_EQ(s.CursorX(), 2);
  EXPECT_EQ(s.CursorY(), 4);
  // The return goes to column 1, where X is written; the line feed moves down but keeps column 2,
  // so Y lands at (2, 5).
  s.Write("\rX\nY");
  EXPECT_EQ(s.At(1, 4).character, 'X');
  EXPECT_EQ(s.At(2, 5).character, 'Y');
}

TEST(Screen, LastCellAndScrolling) {
  Screen s;
  s.GotoXY(79, 25);
  s.Write("abc");  // stops at the last cell, no scroll
  // a goes to column 79 and b to 80; the cursor stays there, so c overwrites b.
  EXPECT_EQ(s.Text(79, 25), "ac");
  EXPECT_EQ(s.CursorX(), 80);
  s.GotoXY(1, 1);
  s.Write("top");
  s.GotoXY(1, 2);
  s.Write("second");
  s.GotoXY(5, 25);
  // A line feed on row 25 scrolls: row 2 becomes row 1, row 25 becomes row 24, and the new last
  // row is blank.
  s.Write("\n");
  EXPECT_EQ(s.Text(1, 1, 6), "second");
  EXPECT_EQ(s.Text(79, 24), "ac");
  EXPECT_EQ(s.Text(1, 25, 3), "   ");
}

TEST(Screen, ClearsAndCoordinatesOutsideTheScreen) {
  Screen s;
  s.SetBackground(kBlue);
  s.GotoXY(70, 2);
  s.ClearToEndOfLine();
  EXPECT_EQ(s.At(69, 2).attribute, Attribute(kLightGrey, kBlack));
  EXPECT_EQ(s.At(70, 2).attribute, Attribute(kLightGrey, kBlue));
  EXPECT_EQ(s.At(80, 2).attribute, Attribute(kLightGrey, kBlue));
  EXPECT_EQ(s.At(1, 3).attribute, Attribute(kLightGrey, kBlack));
  s.Put(0, 5, Cell{'x', 1});
  s.Put(81, 5, Cell{'x', 1});
  EXPECT_EQ(s.At(0, 5), Cell{});
  std::vector<uint8_t> buffer(8, 0xEE);
  s.SaveRegion(80, 25, 81, 26, buffer.data());  // off the screen: nothing copied
  EXPECT_EQ(buffer, std::vector<uint8_t>(8, 0xEE));
  s.Clear();
  EXPECT_EQ(s.At(80, 25).attribute, Attribute(kLightGrey, kBlue));
  EXPECT_EQ(s.CursorX(), 1);
}

TEST(Screen, KeysComeFromTheBackendUntilInputEnds) {
  ScriptedBackend keys{CharKey('a'), ExtendedKey(scan::kUp)};
  Screen s(&keys);
  s.SetCursorVisible(false);
  s.Write("shown");
  EXPECT_EQ(s.ReadKey(), CharKey('a'));
  EXPECT_EQ(s.ReadKey(), ExtendedKey(scan::kUp));
  EXPECT_FALSE(s.InputEnded());
  // The two scripted keys are used up, so the third read ends the input and gives Esc; the fourth
  // gives Esc without asking the backend.
  EXPECT_EQ(s.ReadKey(), CharKey(kEscape));
  EXPECT_TRUE(s.InputEnded());
  EXPECT_EQ(s.ReadKey(), CharKey(kEscape));
  ASSERT_EQ(keys.frames().size(), 3u);  // no read after the end
  EXPECT_EQ(keys.frames()[0].Text(1, 1, 5), "shown");
  EXPECT_EQ(keys.frames()[0].cursorX, 6);
  EXPECT_FALSE(keys.frames()[0].cursorVisible);
  EXPECT_GE(keys.shows(), 3);
  s.Suspend();
  s.Resume();
  EXPECT_EQ(keys.suspends(), 1);
  EXPECT_EQ(keys.resumes(), 1);
}

}  // namespace
}  // namespace veldc::console
