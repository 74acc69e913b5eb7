#pragma once

#include "door/door_context.h"

// Main-menu key P: the caller spends balance on one of the sysop's upgrade options.

namespace veldc::door {

// The purchase menu; returns when the caller quits it or has bought an option.
void PurchaseMenu(DoorContext& ctx);

// Buys option n (1 for the first loaded option): checks the balance, changes the
// caller's BBS data in the control record, deducts the cost, saves the account and
// shows the confirmation.
void BuyOption(DoorContext& ctx, int n);

}  // namespace veldc::door
