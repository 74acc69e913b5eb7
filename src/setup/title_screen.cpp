/*
 * Paints the fixed backdrop for the menus: bar text in row 1, rules in rows 2 and 23, a pattern
 * between them and two centred lines on top. It clears the screen first, so anything drawn earlier
 * is lost.
 */
#include "setup/title_screen.h"

#include <string>

#include "setup/setup_session.h"
#include "setup/ui/ui.h"

namespace veldc::setup {

void DrawBottomRule(console::Screen& screen) {
  ui::PutTextAt(screen, 1, 23, console::kBlue, console::kBlack, std::string(80, '\xC4'));
}

void DrawTitleScreen(console::Screen& screen) {
  screen.SetTextColour(console::kLightGrey);
  screen.SetBackground(console::kBlack);
  screen.Clear();
  ui::PutTextAt(screen, 1, 1, console::kLightGrey, console::kBlack,
                "        File        System         Options         Manager         Exit     "
                "     ");
  ui::PutTextAt(screen, 1, 2, console::kBlue, console::kBlack, std::string(80, '\xCD'));
  for (int row = 3; row <= 22; ++row)
    ui::PutTextAt(screen, 1, row, console::kLightGrey, console::kBlack, std::string(80, '\xB1'));
  DrawBottomRule(screen);
  const std::string title = std::string(" VELDCHIT; Configuration ") + kVersion + " ";
  ui::PutTextAt(screen, (80 - static_cast<int>(title.size())) / 2, 9, console::kBlack,
                console::kLightGrey, title);
  const std::string hint = " Arrow keys and Enter choose; Esc leads to the Exit menu ";
  // The hint has 57 characters, so it starts at column (80 - 57) / 2 = 11 and ends at column 67.
  ui::PutTextAt(screen, (80 - static_cast<int>(hint.size())) / 2, 11, console::kBlack,
                console::kLightGrey, hint);
}

}  // namespace veldc::setup
