#include "platform/console/windows_console/console_input.h"

#include "platform/console/key_decoder.h"
#include "platform/cp437.h"

namespace veldc::console {
namespace {

constexpr DWORD kCtrl = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;
constexpr DWORD kAlt = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;

// The scan code of a cursor, editing or function key; 0 for any other key.
uint8_t ExtendedScanCode(WORD virtualKey) {
  switch (virtualKey) {
    case VK_UP:
      return scan::kUp;
    case VK_DOWN:
      return scan::kDown;
    case VK_LEFT:
      return scan::kLeft;
    case VK_RIGHT:
      return scan::kRight;
    case VK_HOME:
      return scan::kHome;
    case VK_END:
      return scan::kEnd;
    case VK_PRIOR:
      return scan::kPageUp;
    case VK_NEXT:
      return scan::kPageDown;
    case VK_INSERT:
      return scan::kIns;
    case VK_DELETE:
      return scan::kDel;
    default:
      break;
  }
  if (virtualKey >= VK_F1 && virtualKey <= VK_F10)
    return static_cast<uint8_t>(scan::kF1 + (virtualKey - VK_F1));
  return 0;
}

// A typed character as the setup reads it; false when CP437 has no such character.
bool CharacterKey(wchar_t typed, KeyEvent* key) {
  if (typed == 0x7F) {
    *key = CharKey(kBackspace);  // Ctrl+Backspace
    return true;
  }
  if (typed >= 0xD800 && typed <= 0xDFFF) return false;  // beyond the BMP: not CP437
  const uint8_t character = platform::UnicodeToCp437(static_cast<char32_t>(typed));
  if (character == '?' && typed != L'?') return false;
  *key = CharKey(character);
  return true;
}

}  // namespace

ConsoleInput TranslateInput(const INPUT_RECORD& record) {
  ConsoleInput input;
  if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
    input.resized = true;
    return input;
  }
  if (record.EventType != KEY_EVENT) return input;
  const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
  const wchar_t typed = k.uChar.UnicodeChar;
  const DWORD state = k.dwControlKeyState;
  const bool ctrl = (state & kCtrl) != 0;
  const bool alt = (state & kAlt) != 0;
  const int count = k.wRepeatCount > 0 ? k.wRepeatCount : 1;
  KeyEvent key;
  if (!k.bKeyDown) {
    // A character composed on the numeric keypad with Alt held comes as Alt is let go.
    if (k.wVirtualKeyCode == VK_MENU && typed != 0 && CharacterKey(typed, &key)) {
      input.count = 1;
      input.key = key;
    }
    return input;
  }
  if (const uint8_t code = ExtendedScanCode(k.wVirtualKeyCode); code != 0) {
    input.key = ExtendedKey(ctrl || alt ? WithCtrl(code) : code);
  } else if (k.wVirtualKeyCode == VK_TAB && (state & SHIFT_PRESSED) != 0 && !ctrl && !alt) {
    input.key = ExtendedKey(scan::kShiftTab);
  } else if (typed == 0) {
    return input;  // a modifier, a lock, a key of no character
  } else if (alt && !ctrl) {
    // Alt alone with a key: the alternatives, the keys a terminal may keep for itself.
    if (typed > 0x7F || !AlternativeKey(static_cast<char>(typed), &key)) return input;
    input.key = key;
  } else if (!CharacterKey(typed, &key)) {
    return input;
  } else {
    input.key = key;  // with Ctrl and Alt both held, AltGr typed it
  }
  input.count = count;
  return input;
}

}  // namespace veldc::console
