// The local screen: the running count, terminal and plain output, CP437 on the host.

#include "importer/console.h"

#include <gtest/gtest.h>

#include <string>

#include "shared/cp437.h"

namespace veldc::importer {
namespace {

struct Captured {
  explicit Captured(ConsoleStyle style)
      : console(style, [this](std::string_view bytes) { out.append(bytes); }) {}
  // Declared before the console so that it is built first and destroyed last; the console's output
  // function appends to it.
  std::string out;
  Console console;
};

// Goes through a whole count in the order the console expects: start, one call per line, finish.
void CountTo(Console& console, int last) {
  console.StartCount("\n\r \xFE Process $10 ID #");
  for (int n = 1; n <= last; ++n) console.Count(n);
  console.FinishCount(last);
}

TEST(ConsoleTest, TerminalShowsTheCountInPlace) {
  Captured c({true, false});
  CountTo(c.console, 3);
  // Each number is preceded by three backspaces that take back the one before. Count(3) and
  // FinishCount(3) together show 003 once.
  EXPECT_EQ(c.out, "\n\r \xFE Process $10 ID #000\b\b\b001\b\b\b002\b\b\b003");
}

TEST(ConsoleTest, TerminalBacksOverCountsPastThreeDigits) {
  Captured c({true, false});
  c.console.StartCount("#");
  for (int n = 998; n <= 1001; ++n) c.console.Count(n);
  c.console.FinishCount(1001);
  // The backspaces follow the width of the number on the screen, not of the next one: three before
  // 1000, four before 1001.
  EXPECT_EQ(c.out, "#000\b\b\b998\b\b\b999\b\b\b1000\b\b\b\b1001");
}

TEST(ConsoleTest, PlainOutputWritesTheFinalCountOnce) {
  Captured c({false, false});
  CountTo(c.console, 1200);
  // Without a terminal nothing can be taken back, so 1200 calls leave one number.
  EXPECT_EQ(c.out, "\n\r \xFE Process $10 ID #1200");
}

TEST(ConsoleTest, ScreenControlsReachOnlyATerminal) {
  for (bool terminal : {false, true}) {
    Captured c({terminal, false});
    c.console.ClearScreen();
    c.console.SetColour(Colour::kRed);
    c.console.SetWindow(5, 23);
    c.console.Print("text");
    c.console.EndWindow();
    c.console.Flush();
    if (terminal) {
      // The literal is split after \x1b because a 7 or 8 behind it would be read as a further hex
      // digit. ESC 7 and ESC 8 save and restore the cursor around the margin reset, which moves
      // it.
      EXPECT_EQ(c.out,
                "\x1b[H\x1b[2J\x1b[0;31;40m\x1b[5;23r\x1b[5;1Htext\x1b[0m\x1b"
                "7\x1b[r\x1b"
                "8");
    } else {
      EXPECT_EQ(c.out, "text");
    }
  }
}

TEST(ConsoleTest, Utf8OutputTranslatesCp437) {
  Captured c({false, true});
  c.console.Printf("\n\r \xFE Updated %d of %d $10 Ids read", 3, 4);
  c.console.Flush();
  // Byte FE is a small square in CP437, U+25A0 in Unicode.
  EXPECT_EQ(c.out, "\n\r \u25A0 Updated 3 of 4 $10 Ids read");
}

}  // namespace
}  // namespace veldc::importer
