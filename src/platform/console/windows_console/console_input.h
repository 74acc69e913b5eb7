#pragma once

#include <windows.h>

#include "platform/console/key_event.h"

// The console's input records as the keys the setup reads, the same ones the terminal
// backend delivers: the cursor and editing keys, F1-F10 (with a modifier as well),
// Ctrl (or Alt) with Left, Right, Home and End as the PC keyboard's Ctrl keys,
// Shift+Tab as its own key, Alt with a key that stands for another (Alt-0 is F10 and
// so on) as that key, and typed characters as CP437 (one CP437 lacks is dropped).
// AltGr characters are typed characters; Alt with any other key gives nothing.

namespace veldc::console {

struct ConsoleInput {
  int count = 0;  // how many times `key` was pressed (0: no key)
  KeyEvent key;
  bool resized = false;  // the screen buffer changed its size
};

ConsoleInput TranslateInput(const INPUT_RECORD& record);

}  // namespace veldc::console
