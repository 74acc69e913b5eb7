#pragma once

#include <cstdint>
#include <string_view>

#include "platform/console/screen.h"

// The Yes/No question and the colour chooser. (px1, py1)-(px2, py2) is the window under
// the dialog, dimmed while it is open; all four 0 means none.

namespace veldc::ui {

// Returns 1 for yes, 0 for no. Enter answers the current button ("NO " at first); Esc,
// N and n answer no; Y and y yes; the cursor keys switch buttons. The screen is as
// before on return.
int AskYesNo(console::Screen& screen, int px1, int py1, int px2, int py2,
             std::string_view question);

// A grid of the 16 text colours on the 8 backgrounds; the cursor keys move (wrapping),
// Enter stores the choice into *fg and *bg, Esc leaves them as they were. The window
// under the dialog is lit again afterwards without its title.
void PickColour(console::Screen& screen, int16_t* fg, int16_t* bg, int px1, int py1, int px2,
                int py2);

}  // namespace veldc::ui
