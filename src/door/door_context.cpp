/*
 * Builds the state that one call shares and keeps the caller's account on disk in step with it.
 * StoreAccount writes and logs without stopping, ShowSaveFailure tells the caller and waits for a
 * key, and SaveAccount joins the two.
 */
#include "door/door_context.h"

#include "door/ledger.h"
#include "door/screens.h"
#include "door/text_format.h"
#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/path.h"

namespace veldc::door {

// The callbacks hold doorIo by reference, so it must outlive this context and any copy of opener.
DoorContext::DoorContext(DoorIo& doorIo, kit::KitControl& kitControl)
    : io(doorIo),
      control(kitControl),
      opener(RetryPolicy{[&doorIo] { doorIo.Yield(); }, 20000, 10,
                         [&doorIo](std::string_view text) { doorIo.DebugLog(text); },
                         [&doorIo] { doorIo.Flush(); }}),
      today([] {
        platform::LocalTime now = platform::Now();
        return CalendarDate{now.year, now.month, now.day};
      }) {}

std::string DoorFile(const DoorContext& ctx, std::string_view name) {
  return platform::WithTrailingSeparator(ctx.filesDir) + std::string(name);
}

AccountStatus StoreAccount(DoorContext& ctx, const FileOpener& opener) {
  int dosError = 0;
  AccountStatus status =
      RewriteAccount(opener, DoorFile(ctx, kAccountFileName), &ctx.account, &dosError);
  if (Stored(status)) {
    // The journal goes once both the record and the noted ledger entries are written. If the
    // append reports failure the journal stays, though the account still counts as stored.
    if (AppendNotedLedgerEntries(ctx)) ctx.journal.Clear();
  } else {
    ctx.io.Log(
        Format("Unable to save the account of %s in %s (%s)", ctx.account.record.name.c_str(),
               std::string(kAccountFileName).c_str(),
               status == AccountStatus::kFull ? "file full" : platform::DosErrorText(dosError)));
  }
  return status;
}

bool Stored(AccountStatus status) {
  return status == AccountStatus::kFound || status == AccountStatus::kAdded;
}

void ShowSaveFailure(DoorContext& ctx, AccountStatus status) {
  // A full file falls under the second message, together with a failed write.
  if (status == AccountStatus::kCannotOpen)
    ctx.io.Print("`bright red`Unable to access the user file.\n\r");
  else
    ctx.io.Print("`bright red`Unable to update your user record file.\n\r");
  PressEnter(ctx.io);
}

bool SaveAccount(DoorContext& ctx) {
  AccountStatus status = StoreAccount(ctx, ctx.opener);
  if (Stored(status)) return true;
  ShowSaveFailure(ctx, status);
  return false;
}

}  // namespace veldc::door
