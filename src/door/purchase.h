#pragma once

#include "door/door_context.h"

// Main-menu key P: the caller spends balance on one of the sysop's upgrade options.

namespace veldc::door {

// The purchase menu; returns when the caller quits it or has bought an option.
void PurchaseMenu(DoorContext& ctx);

// Buys option n (1 for the first loaded option): checks the balance, changes the
// caller's BBS data in the control record, deducts the cost, saves the account, writes
// the upgrade into the drop file at once and shows the confirmation. When the account
// cannot be saved the purchase is undone, and the caller and the log are told.
void BuyOption(DoorContext& ctx, int n);

// Writes the purchases that wait for it into the drop file now, and notes it in the
// journal; the log says when the drop file cannot be written.
void DeliverPurchases(DoorContext& ctx);

}  // namespace veldc::door
