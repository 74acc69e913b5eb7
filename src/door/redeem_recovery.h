#pragma once

#include "door/door_context.h"

// Finishing the redemptions of doors that were killed between marking an ID and
// writing the credit into the account (see redeem_journal.h), run at start-up before
// the caller's account is loaded. A journal still held (after a few tries over about a
// second) belongs to a door that runs and is left alone, and so is one whose caller's
// lock (caller_lock.h) another door holds: the total is only a sound witness while no
// door of that caller runs, so a caller's own door settles that caller's journals
// before it reads the account. For each ID a journal names:
// - not in USED.ID: nothing was spent, the note is dropped;
// - in USED.ID but still available in its stock file (killed before the mark): it is
//   marked now, as every door already takes it for spent, and credited as below;
// - marked: the ID is made sure to be in USED.ID, and when the account's total is
//   still the total before the credit, the value is added to balance and total
//   ("Credited <id> to <name> after an interrupted call"); a total that already holds
//   it is left alone.
// A journal whose every ID was settled is removed; one that could not be (a file held
// too long, a write that failed) stays for the next start. Should the caller's total
// move before then (the caller's next door could not settle it), that start takes the
// credit as made and logs it: the one case where a kill can still cost a credit.

namespace veldc::door {

// The number of IDs credited.
int RecoverInterruptedRedemptions(DoorContext& ctx);

}  // namespace veldc::door
