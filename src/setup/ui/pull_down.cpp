/*
 * Runs one pull-down menu as a key loop and returns a code that says why it ended. Enter runs the
 * current item's action inside a saved region, and the action's result decides whether the loop
 * goes on. Keys the menu has no use for are offered to onKey. The menu and its highlighted title
 * are still on the screen at return, so clearing them away is up to the caller.
 */
#include "setup/ui/pull_down.h"

#include "setup/ui/colours.h"
#include "setup/ui/help_line.h"
#include "setup/ui/window.h"

namespace veldc::ui {
namespace {

using console::IsChar;
using console::IsExtended;
namespace scan = console::scan;

constexpr int kSavedRows = 22;  // the menu bar and the background, not the help line

void DrawItem(Screen& screen, const PullDownMenu& menu, size_t i, ColourPair colours) {
  const MenuItem& item = menu.items[i];
  PutTextAt(screen, menu.itemColumn, item.row, colours.fg, colours.bg, item.label);
}

void DrawMenu(Screen& screen, const PullDownMenu& menu, int frameColour) {
  DrawWindow(screen, kDoubleFrame, menu.x1, menu.y1, menu.x2, menu.y2, 1, frameColour,
             kWindowColours.bg);
  for (size_t i = 0; i < menu.items.size(); ++i) DrawItem(screen, menu, i, kValueColours);
}

}  // namespace

int RunPullDown(Screen& screen, const PullDownMenu& menu) {
  PutTextAt(screen, menu.barColumn, 1, kHighlightColours.fg, kHighlightColours.bg, menu.barTitle);
  DrawMenu(screen, menu, kWindowColours.fg);
  const size_t count = menu.items.size();
  size_t current = 0;
  for (;;) {
    if (count > 0) {
      DrawItem(screen, menu, current, kHighlightColours);
      ShowMenuHelp(screen, menu.items[current].help);
    }
    const console::KeyEvent key = screen.ReadKey();
    // Tested before the key itself, so that whatever ReadKey returns at the end of input is not
    // taken for a command.
    if (screen.InputEnded()) return kPullDownInputEnded;
    if (IsChar(key, console::kEscape)) return kPullDownExitMenu;
    if (IsExtended(key, scan::kLeft)) return kPullDownPrevious;
    if (IsExtended(key, scan::kRight)) return kPullDownNext;
    // In a menu without items Up, Down and Enter fall through to onKey.
    if (count > 0 && (IsExtended(key, scan::kUp) || IsExtended(key, scan::kDown))) {
      DrawItem(screen, menu, current, kValueColours);
      current = IsExtended(key, scan::kUp) ? (current + count - 1) % count : (current + 1) % count;
      continue;
    }
    if (count > 0 && IsChar(key, console::kEnter)) {
      const MenuItem& item = menu.items[current];
      int result = kPullDownStay;
      {
        // Saved before the dimming, so the restore brings back the menu in its full colours along
        // with the background.
        SavedRegion saved(screen, 1, 1, Screen::kColumns, kSavedRows);
        if (menu.dimDuringAction) {
          DrawMenu(screen, menu, kDimmedFrameColours.fg);
          DrawItem(screen, menu, current, kHighlightColours);
        }
        if (item.action) result = item.action();
      }
      // The action's own result comes first, even if input ended while it ran.
      if (result != kPullDownStay) return result;
      if (screen.InputEnded()) return kPullDownInputEnded;
      continue;
    }
    if (menu.onKey) {
      const int result = menu.onKey(key);
      if (result != kPullDownStay) return result;
      if (screen.InputEnded()) return kPullDownInputEnded;
    }
  }
}

}  // namespace veldc::ui
