#pragma once

#include "platform/console/screen.h"

// The screen under the menus: the bar, the patterned background and the title.

namespace veldc::setup {

void DrawTitleScreen(console::Screen& screen);

// Row 23, the line above the help line.
void DrawBottomRule(console::Screen& screen);

}  // namespace veldc::setup
