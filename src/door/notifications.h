#pragma once

#include <string>
#include <string_view>

#include "door/door_context.h"

// Telling the sysop and the caller about a purchase through the message poster.

namespace veldc::door {

// The poster's host path (vdcimprt, VDCIMPRT or VDCIMPRT.EXE in the door directory
// or on PATH); empty when there is none.
std::string FindPoster(std::string_view doorDir);

// Posts the purchase messages to the sysop, then to the caller.
// NOT BUILT YET: the messages come with the notification work; this posts nothing.
void NotifyAfterPurchase(DoorContext& ctx, const std::string& poster);

}  // namespace veldc::door
