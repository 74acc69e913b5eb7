// Text for the Windows console as its characters.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>

#include "platform/console_text.h"

namespace veldc::platform {
namespace {

TEST(ConsoleTextTest, PipesAndFilesTakeBytes) {
  int ends[2] = {-1, -1};
  ASSERT_EQ(_pipe(ends, 256, _O_BINARY), 0);
  EXPECT_FALSE(TakesCharacters(ends[0]));
  EXPECT_FALSE(TakesCharacters(ends[1]));
  _close(ends[0]);
  _close(ends[1]);
  EXPECT_FALSE(TakesCharacters(-1));
}

// The cell of the console's active buffer at the cursor, `offset` cells on.
CHAR_INFO AtCursor(COORD cursor, int offset) {
  HANDLE shown =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  CHAR_INFO cell{};
  const SHORT x = static_cast<SHORT>(cursor.X + offset);
  SMALL_RECT region{x, cursor.Y, x, cursor.Y};
  ReadConsoleOutputW(shown, &cell, COORD{1, 1}, COORD{0, 0}, &region);
  CloseHandle(shown);
  return cell;
}

COORD Cursor() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info);
  return info.dwCursorPosition;
}

// Needs a console on standard error: under wine one on a terminal, which script(1)
// gives the build's run of it; skipped elsewhere unless VELDC_EXPECT_CONSOLE is set.
TEST(LiveConsoleText, GlyphsShowAsThemselvesFromCp437AndUtf8) {
  DWORD mode = 0;
  if (GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) == 0) {
    if (std::getenv("VELDC_EXPECT_CONSOLE") != nullptr) FAIL() << "standard error is no console";
    GTEST_SKIP() << "standard error is no console";
  }
  ASSERT_TRUE(TakesCharacters(2));
  GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode);
  EXPECT_NE(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING, 0u);

  struct Case {
    const char* text;
    bool utf8;
    std::wstring shown;
  };
  const Case cases[] = {
      {"\xC9\xCD\xBB \x82\xFE", false, L"\u2554\u2550\u2557 \u00E9\u25A0"},
      {"\xE2\x95\x94\xC3\xA9x", true, L"\u2554\u00E9x"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteCharacters(2, "\r\n", c.utf8));
    const COORD start = Cursor();
    ASSERT_TRUE(WriteCharacters(2, c.text, c.utf8));
    for (size_t i = 0; i < c.shown.size(); ++i)
      EXPECT_EQ(AtCursor(start, static_cast<int>(i)).Char.UnicodeChar, c.shown[i])
          << c.text << " at " << i;
  }
  WriteCharacters(2, "\r\n", true);
}

}  // namespace
}  // namespace veldc::platform
