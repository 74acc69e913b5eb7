#pragma once

#include <cstdint>
#include <string>

#include "platform/console/screen.h"

// Editors of one value in place, at the cursor position the caller has set, in yellow
// on magenta while they run and left drawn in cyan on black. Each takes the keyboard
// until Enter (keep) or Esc (the value as it was). Typing never makes a text longer
// than `width`; a text handed in longer than that stays whole unless it is shortened.
// Ins toggles insert mode (off at the start).

namespace veldc::ui {

// Any characters; the first character typed replaces the old text. Returns the new
// length.
int EditText(console::Screen& screen, std::string* text, int width);
// Digits 0-9 only. Returns the new length.
int EditDigits(console::Screen& screen, std::string* text, int width);
// A number edited as decimal digits; an empty field stores 0. Return the new value.
int16_t EditInt(console::Screen& screen, int16_t* value, int width);
int32_t EditLong(console::Screen& screen, int32_t* value, int width);
// A time of day "HH:MM", 00:00 to 24:00; a text not five characters long becomes
// "00:00" first.
void EditTime(console::Screen& screen, std::string* text);
// The eight flags of a byte in a small window over the access option editor; Enter
// toggles the current flag. Shows the result with ShowFlags at the field afterwards.
void EditFlags(console::Screen& screen, uint8_t* flags);
// At (x, y) in cyan on black: "X" for a set bit, "-" for a clear one, bit 0 first.
void ShowFlags(console::Screen& screen, int x, int y, uint8_t flags);

}  // namespace veldc::ui
