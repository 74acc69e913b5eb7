#pragma once

#include "platform/console/screen.h"

// The colours the setup's screens share.

namespace veldc::ui {

using console::Colour;

struct ColourPair {
  int fg;
  int bg;
};

constexpr ColourPair kWindowColours{console::kLightCyan, console::kBlack};  // frame and fill
constexpr int kTitleColour = console::kYellow;  // on the window's background
constexpr ColourPair kLabelColours{console::kLightGrey, console::kBlack};  // also the menu bar
constexpr ColourPair kHighlightColours{console::kBlue, console::kLightGrey};
constexpr ColourPair kValueColours{console::kCyan, console::kBlack};  // also menu items
constexpr ColourPair kEditingColours{console::kYellow, console::kMagenta};
constexpr ColourPair kDimmedFrameColours{console::kBlue, console::kBlack};
constexpr ColourPair kShadowColours{console::kDarkGrey, console::kBlack};

}  // namespace veldc::ui
