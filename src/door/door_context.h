#pragma once

#include <functional>
#include <string>
#include <vector>

#include "door/account_file.h"
#include "door/caller_lock.h"
#include "door/door_io.h"
#include "door/expiry_date.h"
#include "door/kit/kit.h"
#include "door/open_retry.h"
#include "door/redeem_journal.h"
#include "shared/access_option.h"
#include "shared/ledger_record.h"
#include "shared/setup_record.h"

// What the door holds for the whole call.

namespace veldc::door {

struct DoorContext {
  DoorContext(DoorIo& doorIo, kit::KitControl& kitControl);

  DoorIo& io;
  kit::KitControl& control;
  FileOpener opener;  // every shared file goes through it; waiting yields to the kit
  shared::SetupRecord setup;
  std::vector<shared::AccessOption> options;
  Account account;
  bool accountLoaded = false;
  RedeemJournal journal;  // money changes the account, the ledger or the drop file may lack
  std::vector<shared::LedgerEntry> ledgerNotes;  // changes waiting for the account on disk
  CallerLocks callerLocks;                       // the caller's lock, held for the whole call
  std::string filesDir;                 // the door directory as the files are opened ("": current)
  std::function<CalendarDate()> today;  // the local date
};

// The door's own files in filesDir.
std::string DoorFile(const DoorContext& ctx, std::string_view name);

// Rewrites the caller's record through `opener`; a failure is logged with its reason.
// The record in memory keeps its values either way; once it is on disk the ledger
// gets the changes noted for it, and then the journal has nothing left to tell and is
// removed (it stays while the ledger lacks an entry, or a purchase's upgrade is not yet
// in the drop file, for the next door).
AccountStatus StoreAccount(DoorContext& ctx, const FileOpener& opener);
bool Stored(AccountStatus status);
// Tells the caller that the record could not be saved and waits for ENTER.
void ShowSaveFailure(DoorContext& ctx, AccountStatus status);

// StoreAccount, and ShowSaveFailure when it failed.
bool SaveAccount(DoorContext& ctx);

}  // namespace veldc::door
