#pragma once

#include <string>

#include "platform/console/key_event.h"
#include "platform/console/screen.h"
#include "platform/console/scripted_backend.h"

// A screen on a scripted backend, and short names for the keys.

namespace veldc::ui::test {

using console::Attribute;
using console::Cell;
using console::CharKey;
using console::ExtendedKey;
using console::KeyEvent;

inline const KeyEvent kUp = ExtendedKey(console::scan::kUp);
inline const KeyEvent kDown = ExtendedKey(console::scan::kDown);
inline const KeyEvent kLeft = ExtendedKey(console::scan::kLeft);
inline const KeyEvent kRight = ExtendedKey(console::scan::kRight);
inline const KeyEvent kHome = ExtendedKey(console::scan::kHome);
inline const KeyEvent kEnd = ExtendedKey(console::scan::kEnd);
inline const KeyEvent kIns = ExtendedKey(console::scan::kIns);
inline const KeyEvent kDel = ExtendedKey(console::scan::kDel);
inline const KeyEvent kF10 = ExtendedKey(console::scan::kF10);
inline const KeyEvent kCtrlLeft = ExtendedKey(console::scan::kCtrlLeft);
inline const KeyEvent kCtrlRight = ExtendedKey(console::scan::kCtrlRight);
inline const KeyEvent kCtrlHome = ExtendedKey(console::scan::kCtrlHome);
inline const KeyEvent kCtrlEnd = ExtendedKey(console::scan::kCtrlEnd);
inline const KeyEvent kEnter = CharKey(console::kEnter);
inline const KeyEvent kEsc = CharKey(console::kEscape);
inline const KeyEvent kBackspace = CharKey(console::kBackspace);

struct ScriptedScreen {
  console::ScriptedBackend keys;
  console::Screen screen{&keys};

  // Fills the screen with one character in one attribute.
  void Fill(uint8_t character, uint8_t attribute) {
    for (int y = 1; y <= console::Screen::kRows; ++y) {
      for (int x = 1; x <= console::Screen::kColumns; ++x)
        screen.Put(x, y, Cell{character, attribute});
    }
  }
  // The attribute of every cell of a run of text, when they all share one; else -1.
  int RunAttribute(int x, int y, int length) const {
    const uint8_t a = screen.At(x, y).attribute;
    for (int i = 1; i < length; ++i) {
      if (screen.At(x + i, y).attribute != a) return -1;
    }
    return a;
  }
};

}  // namespace veldc::ui::test
