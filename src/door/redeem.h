#pragma once

#include "door/door_context.h"
#include "door/stock_file.h"

// Main-menu key E: the caller types up to ten CHIT IDs, which are checked, marked
// used and credited to the account.

namespace veldc::door {

constexpr int kMaxIdsPerVisit = 10;
constexpr int32_t kLargestIdValue = 25;

// False when the balance or the total could not take the largest ID's value without
// passing the top of its range: the caller's IDs are then left unspent.
bool CanTakeCredit(const shared::AccountRecord& account);

// The stock files and USED.ID named by the setup record.
StockFiles StockFilesOf(const DoorContext& ctx);

void RedeemIds(DoorContext& ctx);

}  // namespace veldc::door
