#pragma once

#include "door/door_context.h"

// Finishing what killed doors left in their journals (see redeem_journal.h), run at
// start-up before the caller's account is loaded. A journal still held (after a few
// tries over about a second) belongs to a door that runs and is left alone, and so is
// one whose caller's lock (caller_lock.h) another door holds: under the caller's lock
// nothing else moves the caller's account, so a caller's own door settles that
// caller's journals before it reads the account.
//
// The ledger decides, entry by entry, never a comparison of totals alone:
// - an ID the ledger credits (to anyone) is done; one USED.ID lacks was never spent;
//   one USED.ID holds but its stock record offers is marked now and is the journal's
//   caller's; one that is marked but whose mark the journal never saw is the caller's
//   only when no other journal names it and the ledger still does not credit it;
// - a purchase, a refund request or a give-back the ledger holds (the same entry, byte
//   for byte) is done; a purchase whose upgrade the journal never saw reach the drop
//   file has its money given back, with an entry of its own;
// - what the ledger lacks is looked for in the account, from where the ledger last
//   left the caller: what the account holds gets its entry, what it lacks is made now
//   (a credit, a request whole in its file) or dropped (a purchase, a request that
//   never reached its file whole, whose part is cut off). An account that is not where
//   the ledger left it, or a missing one, is not touched: no account is ever created.
// What this door does for a journal goes into that journal first, so that a kill of
// this door in turn is settled the same way. Lines that do not read whole, and a
// caller who cannot be settled, are set aside in R<...>.BAD and logged; the journal is
// then removed. One that could not be settled for now (a file held too long, a write
// that failed) stays for the next start.

namespace veldc::door {

// The number of IDs credited.
int RecoverInterruptedRedemptions(DoorContext& ctx);

}  // namespace veldc::door
