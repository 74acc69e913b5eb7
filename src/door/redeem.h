#pragma once

#include "door/door_context.h"
#include "door/stock_file.h"

// Main-menu key E: the caller types up to ten CHIT IDs, which are checked, marked
// used and credited to the account.

namespace veldc::door {

constexpr int kMaxIdsPerVisit = 10;

// The stock files and USED.ID named by the setup record.
StockFiles StockFilesOf(const DoorContext& ctx);

void RedeemIds(DoorContext& ctx);

}  // namespace veldc::door
