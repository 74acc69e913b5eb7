#pragma once

#include "door/door_context.h"

// The door's leaving routine, run by the kit once whatever ends the call.

namespace veldc::door {

// Offers a cheque refund of the balance when the sysop allows refunds.
// NOT BUILT YET: the offer comes with the refund work; this offers nothing.
void OfferRefund(DoorContext& ctx);

// Saves the account (when it was loaded) and logs the caller's leaving.
void LeaveDoor(DoorContext& ctx);

}  // namespace veldc::door
