#pragma once

#include <string_view>

#include "platform/console/screen.h"

// The help line on row 24, in its two forms.

namespace veldc::ui {

// Which form of help line a screen uses.
enum class HelpStyle {
  kCentred,  // ShowHelpLine
  kMenu,     // ShowMenuHelp
};

// Black on light grey across the whole row, the text centred.
void ShowHelpLine(console::Screen& screen, std::string_view text);
// White on black from column 1, the rest of the row black.
void ShowMenuHelp(console::Screen& screen, std::string_view text);
// The one the style names.
void ShowHelp(console::Screen& screen, HelpStyle style, std::string_view text);

}  // namespace veldc::ui
