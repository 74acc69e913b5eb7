/*
 * Checks TranslateInput with input records built by hand, so no console is needed. A table pairs
 * each key record with the count and the KeyEvent it must give, and one loop runs through it; a
 * second test covers the records that are not keys. TranslateInput keeps nothing between calls, so
 * the order of the cases does not matter.
 */
#include "platform/console/windows_console/console_input.h"

#include <gtest/gtest.h>

namespace veldc::console {
namespace {

// Builds a key record as the console would send it. The defaults stand for one press with no
// modifier; `down` false makes it the release of the key, and `repeat` above 1 a key held down
// whose presses were gathered into one record.
INPUT_RECORD Key(WORD virtualKey, wchar_t typed, DWORD state = 0, bool down = true,
                 WORD repeat = 1) {
  // Zeroed first, so that the fields not set below, such as the key's scan code, have a known
  // value.
  INPUT_RECORD r{};
  r.EventType = KEY_EVENT;
  r.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  r.Event.KeyEvent.wRepeatCount = repeat;
  r.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  r.Event.KeyEvent.uChar.UnicodeChar = typed;
  r.Event.KeyEvent.dwControlKeyState = state;
  return r;
}

// The console sets this flag for the separate cursor keys and leaves it out for those on the
// numeric keypad. TranslateInput goes by the virtual key alone, so both must give the same key, as
// the Left case without the flag shows.
constexpr DWORD kEnhanced = ENHANCED_KEY;
constexpr DWORD kCtrl = LEFT_CTRL_PRESSED;
constexpr DWORD kAlt = LEFT_ALT_PRESSED;
constexpr DWORD kShift = SHIFT_PRESSED;
// Windows reports AltGr as right Alt together with left Ctrl. That pair is what tells a character
// typed with AltGr from an Alt combination.
constexpr DWORD kAltGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;

// One row of the table. `what` names the row in a failure message; where `count` is 0 the key is
// left empty and is not compared.
struct KeyCase {
  const char* what;
  INPUT_RECORD record;
  int count;  // 0: no key
  KeyEvent key;
};

// The rows go from the keys known by their virtual key, through those known by their character, to
// the Alt combinations and the records that give no key. The scan codes of the function keys run
// on from F1, so kF1 + 1 is F2 and kF1 + 2 is F3.
TEST(ConsoleInput, KeyRecordsGiveTheSetupsKeys) {
  const KeyCase cases[] = {
      {"Up", Key(VK_UP, 0, kEnhanced), 1, ExtendedKey(scan::kUp)},
      {"Down", Key(VK_DOWN, 0, kEnhanced), 1, ExtendedKey(scan::kDown)},
      {"Left on the keypad, NumLock off", Key(VK_LEFT, 0), 1, ExtendedKey(scan::kLeft)},
      {"Right", Key(VK_RIGHT, 0, kEnhanced), 1, ExtendedKey(scan::kRight)},
      {"Home", Key(VK_HOME, 0, kEnhanced), 1, ExtendedKey(scan::kHome)},
      {"End", Key(VK_END, 0, kEnhanced), 1, ExtendedKey(scan::kEnd)},
      {"PgUp", Key(VK_PRIOR, 0, kEnhanced), 1, ExtendedKey(scan::kPageUp)},
      {"PgDn", Key(VK_NEXT, 0, kEnhanced), 1, ExtendedKey(scan::kPageDown)},
      {"Ins", Key(VK_INSERT, 0, kEnhanced), 1, ExtendedKey(scan::kIns)},
      {"Del", Key(VK_DELETE, 0, kEnhanced), 1, ExtendedKey(scan::kDel)},
      {"F1", Key(VK_F1, 0), 1, ExtendedKey(scan::kF1)},
      {"F10", Key(VK_F10, 0), 1, ExtendedKey(scan::kF10)},
      {"Shift+F2 is F2", Key(VK_F2, 0, kShift), 1, ExtendedKey(scan::kF1 + 1)},
      {"F11 is no key of ours", Key(VK_F11, 0), 0, {}},
      {"Ctrl+Left", Key(VK_LEFT, 0, kEnhanced | kCtrl), 1, ExtendedKey(scan::kCtrlLeft)},
      {"Ctrl+Right", Key(VK_RIGHT, 0, kEnhanced | RIGHT_CTRL_PRESSED), 1,
       ExtendedKey(scan::kCtrlRight)},
      {"Ctrl+Home", Key(VK_HOME, 0, kEnhanced | kCtrl), 1, ExtendedKey(scan::kCtrlHome)},
      {"Alt+End", Key(VK_END, 0, kEnhanced | kAlt), 1, ExtendedKey(scan::kCtrlEnd)},
      {"Ctrl+Up is Up", Key(VK_UP, 0, kEnhanced | kCtrl), 1, ExtendedKey(scan::kUp)},
      {"Shift+Right is Right", Key(VK_RIGHT, 0, kEnhanced | kShift), 1, ExtendedKey(scan::kRight)},
      {"Enter", Key(VK_RETURN, L'\r'), 1, CharKey(kEnter)},
      {"keypad Enter", Key(VK_RETURN, L'\r', kEnhanced), 1, CharKey(kEnter)},
      {"Esc", Key(VK_ESCAPE, 0x1B), 1, CharKey(kEscape)},
      {"Tab", Key(VK_TAB, L'\t'), 1, CharKey('\t')},
      {"Shift+Tab", Key(VK_TAB, L'\t', kShift), 1, ExtendedKey(scan::kShiftTab)},
      {"Backspace", Key(VK_BACK, 8), 1, CharKey(kBackspace)},
      {"Ctrl+Backspace", Key(VK_BACK, 0x7F, kCtrl), 1, CharKey(kBackspace)},
      {"a letter", Key('A', L'a'), 1, CharKey('a')},
      {"a capital", Key('A', L'A', kShift), 1, CharKey('A')},
      {"a digit on the keypad", Key(VK_NUMPAD7, L'7', NUMLOCK_ON), 1, CharKey('7')},
      {"Ctrl+C is a key", Key('C', 3, kCtrl), 1, CharKey(3)},
      {"Ctrl+Y", Key('Y', 25, kCtrl), 1, CharKey(25)},
      {"e acute as CP437", Key(0, L'\u00E9'), 1, CharKey(0x82)},
      {"a box glyph as CP437", Key(0, L'\u2554'), 1, CharKey(0xC9)},
      {"a question mark", Key(VK_OEM_2, L'?', kShift), 1, CharKey('?')},
      {"a character CP437 lacks", Key(0, L'\u20AC'), 0, {}},
      {"AltGr types its character", Key('Q', L'@', kAltGr), 1, CharKey('@')},
      {"Alt-0 is F10", Key('0', L'0', kAlt), 1, ExtendedKey(scan::kF10)},
      {"Alt-3 is F3", Key('3', L'3', kAlt), 1, ExtendedKey(scan::kF1 + 2)},
      {"Alt-B is Ctrl+Left", Key('B', L'b', kAlt), 1, ExtendedKey(scan::kCtrlLeft)},
      {"Alt-F is Ctrl+Right", Key('F', L'f', kAlt), 1, ExtendedKey(scan::kCtrlRight)},
      {"Alt-< is Ctrl+Home", Key(VK_OEM_COMMA, L'<', kAlt | kShift), 1,
       ExtendedKey(scan::kCtrlHome)},
      {"Alt-I is Ins", Key('I', L'i', kAlt), 1, ExtendedKey(scan::kIns)},
      {"Alt-X is nothing", Key('X', L'x', kAlt), 0, {}},
      {"a key held down", Key(VK_DOWN, 0, kEnhanced, true, 3), 3, ExtendedKey(scan::kDown)},
      {"Shift alone", Key(VK_SHIFT, 0, kShift), 0, {}},
      {"a key let go", Key('A', L'a', 0, false), 0, {}},
      {"Alt let go after a keypad code", Key(VK_MENU, L'\u00C9', 0, false), 1, CharKey(0x90)},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ConsoleInput in = TranslateInput(c.record);
    EXPECT_EQ(in.count, c.count);
    // With a count of 0 the key means nothing, so it is compared only when one is expected.
    if (c.count > 0) {
      EXPECT_EQ(in.key.extended, c.key.extended);
      EXPECT_EQ(in.key.code, c.key.code);
    }
    EXPECT_FALSE(in.resized);
  }
}

TEST(ConsoleInput, ASizeChangeIsNotedAndOtherRecordsIgnored) {
  INPUT_RECORD size{};
  size.EventType = WINDOW_BUFFER_SIZE_EVENT;
  // The new size is there to make the record complete; TranslateInput reports just that a change
  // took place, and the caller has to ask the console for the size.
  size.Event.WindowBufferSizeEvent.dwSize = COORD{100, 30};
  EXPECT_TRUE(TranslateInput(size).resized);
  EXPECT_EQ(TranslateInput(size).count, 0);

  // Each of these must leave the result at its defaults: no key and no size change.
  for (WORD type : {WORD{MOUSE_EVENT}, WORD{FOCUS_EVENT}, WORD{MENU_EVENT}}) {
    INPUT_RECORD other{};
    other.EventType = type;
    const ConsoleInput in = TranslateInput(other);
    EXPECT_EQ(in.count, 0) << type;
    EXPECT_FALSE(in.resized) << type;
  }
}

}  // namespace
}  // namespace veldc::console
