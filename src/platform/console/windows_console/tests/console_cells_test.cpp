/*
 * Checks the step from a Screen's cells to what the console is given: the glyph and attribute of a
 * cell, the spans in which two pictures differ, the message picture and the cursor's shape. The
 * tests draw on a Screen without a backend, take its cells with CellsOf and compare the results,
 * so they need no real console.
 */
#include "platform/console/windows_console/console_cells.h"

#include <gtest/gtest.h>

namespace veldc::console {
namespace {

TEST(ConsoleCells, GlyphsAsUnicodeAndAttributesAsTheConsolesBits) {
  Screen screen;
  screen.SetTextColour(kYellow);
  screen.SetBackground(kBlue);
  screen.GotoXY(1, 1);
  screen.Write("A\xC9\xCD\xBB\x01\xB1");
  screen.Put(80, 25, Cell{0, Attribute(kLightRed, kCyan)});
  screen.Put(79, 25, Cell{'x', 0xF1});  // the blink bit set by hand
  const ScreenCells cells = CellsOf(screen);

  // Cells are numbered row by row from 0: column 80 of row 25 is 24 * 80 + 79 = 1999, and column
  // 79 beside it is 1998. Cell 6 lies just past the six characters written and keeps the default
  // colours.
  struct Expected {
    int index;
    WCHAR glyph;
    WORD attribute;
  };
  const WORD yellowOnBlue =
      FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY | BACKGROUND_BLUE;
  const Expected expected[] = {
      {0, L'A', yellowOnBlue},
      {1, L'\u2554', yellowOnBlue},  // ╔
      {2, L'\u2550', yellowOnBlue},  // ═
      {3, L'\u2557', yellowOnBlue},  // ╗
      {4, L'\u263A', yellowOnBlue},  // ☺, not a control
      {5, L'\u2592', yellowOnBlue},  // ▒
      {6, L' ', FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE},
      {1999, L' ', FOREGROUND_RED | FOREGROUND_INTENSITY | BACKGROUND_GREEN | BACKGROUND_BLUE},
      {1998, L'x', FOREGROUND_BLUE | BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE},
  };
  for (const Expected& e : expected) {
    const CHAR_INFO info = CharInfoOf(cells[static_cast<size_t>(e.index)]);
    EXPECT_EQ(info.Char.UnicodeChar, e.glyph) << e.index;
    EXPECT_EQ(info.Attributes, e.attribute) << e.index;
  }
}

TEST(ConsoleCells, OnlyTheChangedPartOfEachRowIsWritten) {
  Screen screen;
  ScreenCells shown = CellsOf(screen);
  EXPECT_TRUE(ChangedSpans(shown, shown, Screen::kRows).empty());

  screen.GotoXY(5, 2);
  screen.Write("ab");
  screen.GotoXY(40, 2);
  screen.Write("c");
  screen.Put(80, 10, Cell{' ', Attribute(kWhite, kRed)});  // colour alone changed
  screen.GotoXY(1, 25);
  screen.Write("z");
  const ScreenCells wanted = CellsOf(screen);
  // Spans count from 0: the changes at columns 5, 6 and 40 of row 2 make one span, 4 to 39, which
  // takes in the unchanged cells between them.
  const std::vector<RowSpan> expected = {{1, 4, 39}, {9, 79, 79}, {24, 0, 0}};
  EXPECT_EQ(ChangedSpans(shown, wanted, Screen::kRows), expected);
  // A window of 24 rows leaves row 25 out.
  EXPECT_EQ(ChangedSpans(shown, wanted, 24).size(), 2u);

  const std::vector<CHAR_INFO> row = SpanCells(wanted, expected[0]);
  // Both ends belong to the span: 39 - 4 + 1 = 36 cells.
  ASSERT_EQ(row.size(), 36u);
  EXPECT_EQ(row.front().Char.UnicodeChar, L'a');
  EXPECT_EQ(row[1].Char.UnicodeChar, L'b');
  EXPECT_EQ(row[2].Char.UnicodeChar, L' ');
  EXPECT_EQ(row.back().Char.UnicodeChar, L'c');
}

TEST(ConsoleCells, MessageAndCursorShape) {
  const ScreenCells cells = MessageCells({"Too small", "", "Go"});
  EXPECT_EQ(cells[0].character, 'T');
  EXPECT_EQ(cells[8].character, 'l');
  EXPECT_EQ(cells[9].character, ' ');
  // The empty second line still takes up a row, so "Go" starts at cell 160 and its 'o' is cell
  // 161.
  EXPECT_EQ(cells[2 * Screen::kColumns + 1].character, 'o');
  EXPECT_EQ(cells[0].attribute, Attribute(kLightGrey, kBlack));

  EXPECT_FALSE(CursorShape(false).bVisible);
  const CONSOLE_CURSOR_INFO shown = CursorShape(true);
  EXPECT_TRUE(shown.bVisible);
  EXPECT_GE(shown.dwSize, 1u);
  EXPECT_LT(shown.dwSize, 50u);  // an underline, not a block
}

}  // namespace
}  // namespace veldc::console
