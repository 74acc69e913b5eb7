#pragma once

#include "door/door_context.h"

// Finishing the redemptions of doors that were killed between marking an ID and
// writing the credit into the account (see redeem_journal.h), run at start-up before
// the caller's account is loaded. A journal still held belongs to a door that runs and
// is left alone, and so is one whose caller's lock (caller_lock.h) another door holds:
// the total is only a sound witness while no door of that caller runs. For each ID a
// journal names:
// - still available in its stock file: nothing was spent, the note is dropped;
// - marked: the ID is made sure to be in USED.ID, and when the account's total is
//   still the total before the credit, the value is added to balance and total
//   ("Credited <id> to <name> after an interrupted call"); a total that already holds
//   it is left alone.
// A journal whose every ID was settled is removed; one that could not be (a file held
// too long, a write that failed) stays for the next start.

namespace veldc::door {

// The number of IDs credited.
int RecoverInterruptedRedemptions(DoorContext& ctx);

}  // namespace veldc::door
