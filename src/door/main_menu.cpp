/*
 * Runs the main menu as a loop of drawing, prompting and acting on one key, until a key asks to
 * quit or log off. The tests that decide whether paging and logoff are shown in the built-in menu
 * are made again when their key arrives, so drawing and handling follow the same rules.
 */
#include "door/main_menu.h"

#include "door/display_files.h"
#include "door/purchase.h"
#include "door/redeem.h"
#include "door/screens.h"

namespace veldc::door {
namespace {

void Help(DoorContext& ctx) {
  if (!HasHelpFile(ctx.filesDir)) return;
  ctx.io.ClearScreen();
  ctx.io.SendFile(DoorFile(ctx, "VELDCHIT.HLP"));
  PressEnterCentred(ctx.io);
}

void DrawMenu(DoorContext& ctx, bool customMenu) {
  if (customMenu) {
    ctx.io.ClearScreen();
    ctx.io.SendFile(DoorFile(ctx, "VDCMENU"));
    return;
  }
  MenuView view;
  view.ansi = ctx.control.AnsiCapable;
  view.balance = ctx.account.record.balance;
  view.showPage = CanPage(ctx.control, ctx.setup);
  view.showLogoff = CanLogoff(ctx.control, ctx.setup);
  BuiltInMenu(ctx.io, view);
}

}  // namespace

bool CanPage(const kit::KitControl& control, const shared::SetupRecord& setup) {
  // A Baud of 0 marks a local caller, who can neither page nor be hung up on.
  return control.Baud != 0 && control.PagingSwitch != 0 &&
         (setup.OptionBits & shared::kOptionNoPaging) == 0;
}

bool CanLogoff(const kit::KitControl& control, const shared::SetupRecord& setup) {
  return control.Baud != 0 && (setup.OptionBits & shared::kOptionNoLogoff) == 0;
}

MenuAction HandleMenuKey(DoorContext& ctx, char key) {
  switch (key) {
    case 'E':
      RedeemIds(ctx);
      break;
    case 'P':
      // Whole dollars are counted, so a balance of 1 is the least that opens the purchase menu.
      if (ctx.account.record.balance >= 1) {
        PurchaseMenu(ctx);
      } else {
        ctx.io.Print("\n\r `bright red` NOT ENOUGH CREDIT, try enter few CHIT IDs few first");
        PressEnterCentred(ctx.io);
      }
      break;
    case '?':
      Help(ctx);
      break;
    case 'Q':
      return MenuAction::kQuit;
    case 'G':
      // When logoff is not allowed the key does nothing, and the menu is drawn again.
      if (CanLogoff(ctx.control, ctx.setup)) return MenuAction::kLogoff;
      break;
    case 'Y':
      if (CanPage(ctx.control, ctx.setup)) ctx.io.Page();
      break;
    default:
      break;
  }
  return MenuAction::kStay;
}

MenuAction RunMainMenu(DoorContext& ctx, std::optional<bool> customMenu) {
  for (;;) {
    DrawMenu(ctx, customMenu ? *customMenu : HasCustomMenu(ctx.filesDir));
    // Emptied after one use, so that a custom menu added or removed meanwhile is noticed at the
    // next drawing.
    customMenu.reset();
    MenuPrompt(ctx.io, ctx.control.MinutesLeft);
    // G and Y are accepted even when not on offer; the handler turns them down.
    MenuAction action = HandleMenuKey(ctx, ctx.io.GetAnswer("EP?QGY"));
    if (action != MenuAction::kStay) return action;
  }
}

}  // namespace veldc::door
