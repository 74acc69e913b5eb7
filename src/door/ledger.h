#pragma once

#include <string>
#include <string_view>

#include "door/door_context.h"
#include "shared/ledger_file.h"

// The door's part of the money ledger (VELDCHIT.LED in the door directory). A change
// of the caller's balance is noted at once, with the balance and total it leaves in
// memory; the notes go into the ledger right after the account record that holds
// them is on disk, and before the journal is let go. So an entry exists
// exactly when the account changed: a note whose record could not be written waits
// for the next rewrite, and a door killed between the rewrite and the append leaves
// its journal, from which the next door adds the change's entry.

namespace veldc::door {

// The ledger's path in the door directory.
std::string LedgerPath(const DoorContext& ctx);
// Opening it through the door's retrying opener.
shared::LedgerOpener LedgerOpenerOf(const DoorContext& ctx);

// A new entry of the caller's, stamped now on this node; amount and reference still
// to be filled in.
shared::LedgerEntry NewLedgerEntry(const DoorContext& ctx, shared::LedgerKind kind);

// Notes a change already made to the account in memory: the entry gets the balance
// and total the record now holds. Returns the note as it waits.
const shared::LedgerEntry& NoteLedgerEntry(DoorContext& ctx, shared::LedgerEntry entry);
// Takes back a note whose change was undone before the account on disk got it; the
// notes before and after it stay.
void WithdrawLedgerNote(DoorContext& ctx, const shared::LedgerEntry& note);

// Appends the notes once the record is on disk; true when nothing is left waiting.
// A failure is logged and the notes wait for the next rewrite.
bool AppendNotedLedgerEntries(DoorContext& ctx);

}  // namespace veldc::door
