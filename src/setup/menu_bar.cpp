/*
 * Builds the pull-down menus as data, then loops over them until one ends the program. Items carry
 * callables whose int result says whether the menu stays up or the program is left, and RunMenuBar
 * turns the code a menu ends with into a move to another menu or a return. The callables hold the
 * session and its screen by reference, so the session must outlive the menus, which live only
 * inside RunMenuBar.
 */
#include "setup/menu_bar.h"

#include "setup/account_list.h"
#include "setup/config_forms.h"
#include "setup/dos_shell.h"
#include "setup/info_windows.h"
#include "setup/leaving.h"
#include "setup/option_list.h"
#include "setup/title_screen.h"
#include "setup/ui/ui.h"

namespace veldc::setup {
namespace {

// Shares one int with the ui::kPullDown codes, so it must differ from all of them, or RunMenuBar
// would take a move between menus for leaving.
constexpr int kLeave = 10;  // an item or key that ends the program

std::function<int()> Stay(std::function<void()> action) {
  return [action = std::move(action)] {
    action();
    return ui::kPullDownStay;
  };
}

// The order is the order on the bar, and RunMenuBar relies on it: index 0 opens first and index 4
// has to be Exit.
std::vector<ui::PullDownMenu> BuildMenus(SetupSession& s) {
  console::Screen& screen = s.screen;
  std::vector<ui::PullDownMenu> menus(5);

  // Box sizes follow from the items: text starts at x1 + 2 and the titles of a menu are
  // blank-padded to one width. Here 11 + 7 ends the text before column 18, a blank, and the frame
  // is at 19; two items in rows 3 and 4 put the bottom frame at 5.
  ui::PullDownMenu& file = menus[0];
  file.barTitle = "File";
  file.barColumn = 9;
  file.x1 = 9, file.y1 = 2, file.x2 = 19, file.y2 = 5;
  file.itemColumn = 11;
  file.items = {
      {"Info   ", 3, "Information about this program - VELDCHIT",
       Stay([&screen] { ShowInfoWindow(screen); })},
      {"Credits", 4, "Credits by the author", Stay([&screen] { ShowCreditsWindow(screen); })},
  };
  // F10 leaves from this menu alone, without going through ConfirmSave.
  file.onKey = [](console::KeyEvent key) {
    return console::IsExtended(key, console::scan::kF10) ? kLeave : ui::kPullDownStay;
  };

  ui::PullDownMenu& system = menus[1];
  system.barTitle = "System";
  system.barColumn = 21;
  system.x1 = 21, system.y1 = 2, system.x2 = 33, system.y2 = 6;
  system.itemColumn = 23;
  system.items = {
      {"Paths    ", 3, "System Paths", Stay([&s] { RunPathsForm(s); })},
      {"Site Info", 4, "BBS Site information (i.e. Site Name)", Stay([&s] { RunSiteInfoForm(s); })},
      {"Security ", 5, "Protect Your Setup <Future Version>", {}},
  };

  ui::PullDownMenu& options = menus[2];
  options.barTitle = "Options";
  options.barColumn = 36;
  options.x1 = 36, options.y1 = 2, options.x2 = 53, options.y2 = 6;
  options.itemColumn = 38;
  options.items = {
      {"System        ", 3, "General System setup/parameters",
       Stay([&s] { RunSystemSetupForm(s); })},
      {"Colours       ", 4, "User defined colours for various functions",
       Stay([&s] { RunColoursForm(s); })},
      {"Paging        ", 5, "Online Sysop Paging options (Paging hours, etc.)",
       Stay([&s] { RunPagingForm(s); })},
  };

  ui::PullDownMenu& manager = menus[3];
  manager.barTitle = "Manager";
  manager.barColumn = 52;
  manager.x1 = 52, manager.y1 = 2, manager.x2 = 68, manager.y2 = 5;
  manager.itemColumn = 54;
  manager.items = {
      {"Access Levels", 3, "System Access Upgrade options manager",
       Stay([&s] { RunOptionList(s); })},
      {"User Editor  ", 4, "User editor", Stay([&s] { RunAccountList(s); })},
  };

  ui::PullDownMenu& exit = menus[4];
  // The box starts left of its title: at 68 its 17 columns would reach 84, past the screen's 80.
  exit.barTitle = "Exit";
  exit.barColumn = 68;
  exit.x1 = 57, exit.y1 = 2, exit.x2 = 73, exit.y2 = 6;
  exit.itemColumn = 59;
  exit.dimDuringAction = false;
  exit.items = {
      {"Dos Shell    ", 3, "Execute The Temporary DOS Shell", Stay([&screen] {
         RunDosShell(screen);
         // The menu puts rows 1-22 back; the rule under them is drawn again here.
         DrawBottomRule(screen);
       })},
      {"Exit w/o Save", 4, "Exit the setup without save the changes", [] { return kLeave; }},
      {"Save & Exit  ", 5, "Save the changes then exit the program",
       [&s] {
         // Without the confirmation SaveAndExit is not called and the menu stays up.
         if (!ConfirmSave(s)) return ui::kPullDownStay;
         SaveAndExit(s);
         return kLeave;
       }},
  };
  return menus;
}

}  // namespace

void RunMenuBar(SetupSession& session) {
  std::vector<ui::PullDownMenu> menus = BuildMenus(session);
  size_t current = 0;
  for (;;) {
    // Wipes the previous menu's box before the next is drawn.
    session.screen.RestoreRegion(1, 1, 80, 22, session.background.data());
    const int r = ui::RunPullDown(session.screen, menus[current]);
    // Ended input must return too, or the loop would reopen menus for keys that never come.
    if (r == kLeave || r == ui::kPullDownInputEnded) return;
    // Adding 4 steps back one without going negative: from File, (0 + 4) % 5 = 4, Exit.
    if (r == ui::kPullDownPrevious) current = (current + 4) % 5;
    if (r == ui::kPullDownNext) current = (current + 1) % 5;
    if (r == ui::kPullDownExitMenu) current = 4;
  }
}

}  // namespace veldc::setup
