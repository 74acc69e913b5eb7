#pragma once

#include "platform/console/screen.h"

// The File menu's windows about the program.

namespace veldc::setup {

void ShowInfoWindow(console::Screen& screen);
void ShowCreditsWindow(console::Screen& screen);

}  // namespace veldc::setup
