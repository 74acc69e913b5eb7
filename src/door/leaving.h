#pragma once

#include "door/door_context.h"

// The door's leaving routine, run by the kit once whatever ends the call.

namespace veldc::door {

// Offers a cheque refund of the balance when the sysop allows refunds; saves the
// account again when it changes the balance.
// NOT BUILT YET: the offer comes with the refund work; this offers nothing.
void OfferRefund(DoorContext& ctx);

// Saves the account (when it was loaded), logs the caller's leaving, and says
// goodbye. The kit ends the program at the first output or input that finds the line
// gone, so the account and the log line come before anything the caller sees.
void LeaveDoor(DoorContext& ctx);

}  // namespace veldc::door
