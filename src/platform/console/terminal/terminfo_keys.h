#pragma once

#include <string>

#include "platform/console/key_decoder.h"

// What terminfo says about the terminal in use (after ncurses has set it up): the
// sequences of the keys in use, and the strings that set the cursor's shape.

namespace veldc::console {

// Adds the sequences terminfo names for F1 to F10, the cursor keys, Home, End, Ins,
// Del and the Ctrl (and Alt) forms of Left, Right, Home and End.
void AddTerminfoKeys(KeyDecoder* decoder);

// The string that shows the cursor as a blinking underline, and the one that puts the
// terminal's own cursor back; empty when the terminal cannot.
std::string UnderlineCursorString();
std::string DefaultCursorString();

// What puts the terminal's screen back after a full-screen run: keypad, colours and
// cursor as they were, and the screen the program found.
std::string ScreenResetString();

}  // namespace veldc::console
