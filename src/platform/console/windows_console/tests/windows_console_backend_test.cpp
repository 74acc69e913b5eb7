/*
 * Runs the backend against a live console, from opening to closing. The tests draw through a
 * Screen, then read the cells back from whichever buffer the console shows, and put key records
 * into the console's input for the backend to read. The console is shared by the whole process, so
 * the backend has to be closed, by hand or by its destructor, before the next test can open one.
 * One test is the opposite case and runs only where there is no console.
 */
#include "platform/console/windows_console/windows_console_backend.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console/screen.h"

// These need a real console: under wine that is one on a terminal (the build runs them
// through script(1)); elsewhere they are skipped, unless VELDC_EXPECT_CONSOLE says the
// console must be there.

namespace veldc::console {
namespace {

// Both handles have to be a console's: either call fails on a pipe or a file. These are the same
// two questions Open asks before it goes on.
bool HaveConsole() {
  DWORD mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0 &&
         GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info) != 0;
}

// This is a macro because FAIL and GTEST_SKIP return from the function they stand in, and here
// that has to be the test itself.
#define NEED_CONSOLE()                                            \
  do {                                                            \
    if (!HaveConsole()) {                                         \
      if (std::getenv("VELDC_EXPECT_CONSOLE") != nullptr)         \
        FAIL() << "standard input and output are no console";     \
      GTEST_SKIP() << "standard input and output are no console"; \
    }                                                             \
  } while (false)

// The screen buffer the console shows now.
struct ActiveBuffer {
  // CONOUT$ gives the buffer that is active at the moment of opening, and the handle stays with
  // that buffer. The tests therefore make a new ActiveBuffer in its own block after each step that
  // may switch buffers.
  ActiveBuffer()
      : handle(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr)) {}
  ~ActiveBuffer() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  CHAR_INFO At(int x, int y) const {  // 1-based, as the Screen's
    CHAR_INFO cell{};
    // A region includes both its corners, so equal corners mean one cell. The console counts from
    // 0, hence the - 1.
    SMALL_RECT region{static_cast<SHORT>(x - 1), static_cast<SHORT>(y - 1),
                      static_cast<SHORT>(x - 1), static_cast<SHORT>(y - 1)};
    ReadConsoleOutputW(handle, &cell, COORD{1, 1}, COORD{0, 0}, &region);
    return cell;
  }
  void Put(int x, int y, wchar_t glyph) const {
    CHAR_INFO cell{};
    cell.Char.UnicodeChar = glyph;
    cell.Attributes = FOREGROUND_GREEN;
    SMALL_RECT region{static_cast<SHORT>(x - 1), static_cast<SHORT>(y - 1),
                      static_cast<SHORT>(x - 1), static_cast<SHORT>(y - 1)};
    WriteConsoleOutputW(handle, &cell, COORD{1, 1}, COORD{0, 0}, &region);
  }
  // The position is 0-based, as the console gives it, unlike the arguments of At and Put.
  COORD Cursor() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(handle, &info);
    return info.dwCursorPosition;
  }
  HANDLE handle;
};

INPUT_RECORD Key(WORD virtualKey, wchar_t typed, DWORD state = 0) {
  INPUT_RECORD r{};
  r.EventType = KEY_EVENT;
  r.Event.KeyEvent.bKeyDown = TRUE;
  r.Event.KeyEvent.wRepeatCount = 1;
  r.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  r.Event.KeyEvent.uChar.UnicodeChar = typed;
  r.Event.KeyEvent.dwControlKeyState = state;
  return r;
}

// Puts the records into the console's input queue, where they wait until ReadKey takes them. The
// assertions end just this helper, not the test that called it.
void Type(const std::vector<INPUT_RECORD>& records) {
  DWORD written = 0;
  ASSERT_NE(WriteConsoleInputW(GetStdHandle(STD_INPUT_HANDLE), records.data(),
                               static_cast<DWORD>(records.size()), &written),
            0);
  ASSERT_EQ(written, records.size());
}

// Follows one backend through its life. The '#' is put where the box line will be drawn, at column
// 3 of row 2, so that this one cell tells whose buffer is being shown at each step.
TEST(LiveConsole, DrawsReadsKeysHandsTheConsoleOverAndGivesItBack) {
  NEED_CONSOLE();
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD modeBefore = 0;
  GetConsoleMode(input, &modeBefore);
  {
    ActiveBuffer own;
    own.Put(3, 2, L'#');  // the console's own text, to come back unchanged
  }

  std::string error;
  auto backend = WindowsConsoleBackend::Open(&error);
  ASSERT_NE(backend, nullptr) << error;
  // One backend at a time may hold the console, and the refusal must leave the first one working.
  EXPECT_EQ(WindowsConsoleBackend::Open(&error), nullptr);
  EXPECT_EQ(error, "the console is in use already");

  Screen screen(backend.get());
  screen.SetTextColour(kYellow);
  screen.SetBackground(kBlue);
  screen.GotoXY(2, 2);
  screen.Write("\xC9\xCD\xBB ok");
  screen.GotoXY(10, 5);
  screen.Refresh();
  {
    ActiveBuffer shown;
    EXPECT_EQ(shown.At(2, 2).Char.UnicodeChar, L'\u2554');
    EXPECT_EQ(shown.At(3, 2).Char.UnicodeChar, L'\u2550');  // not the console's own '#'
    // Yellow on blue: background 1 in the high four bits, foreground 14 in the low four.
    EXPECT_EQ(shown.At(2, 2).Attributes, 0x1E);
    EXPECT_EQ(shown.At(6, 2).Char.UnicodeChar, L'o');
    EXPECT_EQ(shown.At(1, 1).Attributes, 0x07);
    // GotoXY(10, 5) counts from 1 and the console from 0.
    EXPECT_EQ(shown.Cursor().X, 9);
    EXPECT_EQ(shown.Cursor().Y, 4);
    DWORD mode = 0;
    GetConsoleMode(input, &mode);
    EXPECT_EQ(mode & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT), 0u);
  }
  // A later change is drawn over what was there.
  screen.GotoXY(2, 2);
  screen.SetTextColour(kWhite);
  screen.SetBackground(kRed);
  screen.Write("x");
  screen.Refresh();
  {
    ActiveBuffer shown;
    EXPECT_EQ(shown.At(2, 2).Char.UnicodeChar, L'x');
    EXPECT_EQ(shown.At(2, 2).Attributes, 0x4F);
    // The neighbour drawn earlier is still there, though just one cell changed since.
    EXPECT_EQ(shown.At(3, 2).Char.UnicodeChar, L'\u2550');
  }

  // Five records but four keys: Shift alone gives none, and Alt-0 arrives as F10.
  Type({Key(VK_UP, 0, ENHANCED_KEY), Key('A', L'a'), Key('0', L'0', LEFT_ALT_PRESSED),
        Key(VK_SHIFT, 0, SHIFT_PRESSED), Key(VK_RETURN, L'\r')});
  EXPECT_EQ(screen.ReadKey(), ExtendedKey(scan::kUp));
  EXPECT_EQ(screen.ReadKey(), CharKey('a'));
  EXPECT_EQ(screen.ReadKey(), ExtendedKey(scan::kF10));
  EXPECT_EQ(screen.ReadKey(), CharKey(kEnter));

  screen.Suspend();
  {
    ActiveBuffer own;
    EXPECT_EQ(own.At(3, 2).Char.UnicodeChar, L'#');
    DWORD mode = 0;
    GetConsoleMode(input, &mode);
    // While suspended, the console's own buffer and its first input mode are both back.
    EXPECT_EQ(mode, modeBefore);
  }
  screen.Resume();
  screen.Refresh();
  {
    ActiveBuffer shown;
    EXPECT_EQ(shown.At(3, 2).Char.UnicodeChar, L'\u2550');
  }

  backend->Close();
  backend->Close();  // a second time does nothing
  {
    ActiveBuffer own;
    EXPECT_EQ(own.At(3, 2).Char.UnicodeChar, L'#');
    DWORD mode = 0;
    GetConsoleMode(input, &mode);
    EXPECT_EQ(mode, modeBefore);
  }
  // Once closed it reads no keys and may be opened again.
  KeyEvent key;
  // ReadKey checks for a closed backend before it waits, so this returns at once.
  EXPECT_FALSE(backend->ReadKey(screen, &key));
  // The first object still exists here; it is Close that frees the place for another.
  auto again = WindowsConsoleBackend::Open(&error);
  EXPECT_NE(again, nullptr) << error;
}

// Makes the window of the active buffer `columns` x `rows` (the buffer first, when
// it grows).
bool ResizeWindow(SHORT columns, SHORT rows) {
  ActiveBuffer shown;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(shown.handle, &info);
  // A window cannot be larger than its buffer, so the buffer grows first. std::max keeps the side
  // that is large enough already.
  if (info.dwSize.X < columns || info.dwSize.Y < rows)
    SetConsoleScreenBufferSize(
        shown.handle, COORD{std::max(columns, info.dwSize.X), std::max(rows, info.dwSize.Y)});
  const SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
  return SetConsoleWindowInfo(shown.handle, TRUE, &window) != 0;
}

// Reads the first `length` cells of a 1-based row, trailing blanks included.
std::wstring RowText(int y, int length) {
  ActiveBuffer shown;
  std::wstring text;
  for (int x = 1; x <= length; ++x) text.push_back(shown.At(x, y).Char.UnicodeChar);
  return text;
}

TEST(LiveConsole, AWindowTooSmallShowsWhyAndCtrlCLeaves) {
  NEED_CONSOLE();
  std::string error;
  auto backend = WindowsConsoleBackend::Open(&error);
  ASSERT_NE(backend, nullptr) << error;
  Screen screen(backend.get());
  screen.GotoXY(1, 3);
  screen.Write("the screen");
  screen.Refresh();
  // 60 x 20 falls short of the needed 80 x 24 both ways.
  ASSERT_TRUE(ResizeWindow(60, 20));
  screen.Refresh();  // the size is looked at whenever the screen is shown

  // Keys do nothing while the window is too small, except Ctrl+C.
  Type({Key('A', L'a'), Key('C', 3, LEFT_CTRL_PRESSED)});
  KeyEvent key;
  // The 'a' is dropped and Ctrl+C ends the wait, so false comes back and `key` is not set.
  EXPECT_FALSE(backend->ReadKey(screen, &key));
  EXPECT_EQ(RowText(1, 25), L"This screen is too small.");
  EXPECT_EQ(RowText(3, 22), L"this one has 60 x 20. ");

  ASSERT_TRUE(ResizeWindow(80, 25));
  screen.Refresh();
  Type({Key('B', L'b')});
  ASSERT_TRUE(backend->ReadKey(screen, &key));
  EXPECT_EQ(key, CharKey('b'));
  screen.Refresh();
  EXPECT_EQ(RowText(3, 10), L"the screen");
  // Row 1 was empty in the picture, so blanks here show that the message is gone.
  EXPECT_EQ(RowText(1, 4), L"    ");
}

TEST(LiveConsole, RedirectedInputIsRefusedWithAMessage) {
  // The other side of the above: the tests outside script(1) have pipes, as a sysop
  // who redirects the setup's input has.
  if (HaveConsole()) GTEST_SKIP() << "standard input is a console here";
  std::string error;
  EXPECT_EQ(WindowsConsoleBackend::Open(&error), nullptr);
  EXPECT_EQ(error, "standard input and output must be a console window, not redirected");
}

}  // namespace
}  // namespace veldc::console
