#pragma once

#include "door/door_context.h"

// Warnings in the log about drop files that give the door the wrong caller.

namespace veldc::door {

// A DORINFO file whose first and last name are the same word: a BBS that writes the
// first name twice makes every caller with that first name share one account.
bool SameWordTwice(std::string_view callerName);
void WarnOfDropFileNames(DoorContext& ctx);

}  // namespace veldc::door
