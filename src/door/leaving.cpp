#include "door/leaving.h"

#include "door/text_format.h"

namespace veldc::door {

void OfferRefund(DoorContext&) {}

void LeaveDoor(DoorContext& ctx) {
  AccountStatus saved = AccountStatus::kFound;
  if (ctx.accountLoaded) saved = StoreAccount(ctx, ctx.quietOpener);
  ctx.io.Log(Format("%s Exited the door with $%ld.00 in account", ctx.control.CallerName.c_str(),
                    static_cast<long>(ctx.account.record.balance)));
  ctx.io.ClearScreen();
  if (ctx.accountLoaded) OfferRefund(ctx);
  ctx.io.Print("\n\r`bright white` Thank you for using the Online CHIT Registration Door.\n\r");
  if (!Stored(saved)) ShowSaveFailure(ctx, saved);
}

}  // namespace veldc::door
