#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/console/key_event.h"
#include "platform/console/screen.h"

// The pull-down menu under a title of the menu bar.

namespace veldc::ui {

// What RunPullDown returns.
constexpr int kPullDownStay = 0;         // from an action: the menu goes on
constexpr int kPullDownPrevious = 1;     // Left
constexpr int kPullDownNext = 2;         // Right
constexpr int kPullDownExitMenu = 3;     // Esc
constexpr int kPullDownInputEnded = -1;  // no key can come any more: leave the program

struct MenuItem {
  std::string label;  // padded so that all items of a menu have one width
  int row = 0;
  std::string help;  // shown with ShowMenuHelp while the item is current
  // Runs on Enter. Returns kPullDownStay to go on with the menu, or any other value for
  // RunPullDown to return at once (an item that ends the program). Empty: nothing.
  std::function<int()> action;
};

struct PullDownMenu {
  std::string barTitle;
  int barColumn = 1;                   // the title's place in row 1
  int x1 = 1, y1 = 1, x2 = 1, y2 = 1;  // the window
  int itemColumn = 1;
  std::vector<MenuItem> items;
  // While an item's action runs, the menu is drawn dimmed under it and rows 1-22 are
  // saved and restored around it. False for a menu whose items end the program or run
  // a shell: rows 1-22 are still saved and restored, but nothing is dimmed.
  bool dimDuringAction = true;
  // A key the menu gives a meaning of its own (F10 in the File menu): called for every
  // key the menu does not use; kPullDownStay to go on, any other value to return it.
  std::function<int(console::KeyEvent)> onKey;
};

// Draws the menu and runs it until Left (1), Right (2), Esc (3), an action or onKey
// asks to leave, or input ends (kPullDownInputEnded). Up and Down wrap around.
int RunPullDown(console::Screen& screen, const PullDownMenu& menu);

}  // namespace veldc::ui
