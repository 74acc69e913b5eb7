#pragma once

#include "door/door_context.h"
#include "door/refund_request.h"

// The door's leaving routine, run by the kit once whatever ends the call. Inside it
// the kit ends nothing: output to a caller who has gone is lost, and input returns at
// once (the first allowed key, or what was typed), so the routine always finishes.

namespace veldc::door {

// The farewell, the last line the caller sees.
inline constexpr const char* kFarewell =
    "\n\r`bright white` Thank you for using VELDCHIT, the Online CHIT Registration Door. "
    "Goodbye!\n\r";

// Offers a cheque for the balance less the surcharge when the sysop allows refunds,
// and records the request the caller makes.
void OfferRefund(DoorContext& ctx);

// Asks where the cheque goes. A caller who left on the way leaves the later answers
// empty.
ChequeDetails AskChequeDetails(DoorIo& io);

// The refund offer, the farewell, the account saved (when it was loaded) and the
// caller's leaving logged.
void LeaveDoor(DoorContext& ctx);

}  // namespace veldc::door
