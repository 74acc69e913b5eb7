#include "setup/ui/help_line.h"

#include "setup/ui/colours.h"

namespace veldc::ui {
namespace {

constexpr int kHelpRow = 24;

// The part of the text that fits from `column` to the end of the row: a long help text
// must not run on into row 25.
std::string_view Fit(std::string_view text, int column) {
  const size_t room = static_cast<size_t>(console::Screen::kColumns - column + 1);
  return text.substr(0, room);
}

}  // namespace

void ShowHelpLine(console::Screen& screen, std::string_view text) {
  screen.SetTextColour(console::kBlack);
  screen.SetBackground(console::kLightGrey);
  screen.GotoXY(1, kHelpRow);
  screen.ClearToEndOfLine();
  int column = (console::Screen::kColumns - static_cast<int>(text.size())) / 2;
  if (column < 1) column = 1;
  screen.GotoXY(column, kHelpRow);
  screen.Write(Fit(text, column));
}

void ShowMenuHelp(console::Screen& screen, std::string_view text) {
  screen.GotoXY(1, kHelpRow);
  screen.SetBackground(console::kBlack);
  screen.SetTextColour(console::kWhite);
  screen.ClearToEndOfLine();
  screen.Write(Fit(text, 1));
}

void ShowHelp(console::Screen& screen, HelpStyle style, std::string_view text) {
  if (style == HelpStyle::kCentred) {
    ShowHelpLine(screen, text);
  } else {
    ShowMenuHelp(screen, text);
  }
}

}  // namespace veldc::ui
