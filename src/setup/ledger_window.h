#pragma once

#include <string>
#include <vector>

#include "platform/console/screen.h"
#include "setup/account_ledger.h"
#include "setup/account_store.h"
#include "shared/account_record.h"
#include "shared/ledger_file.h"

// The account editor's view of one caller's ledger entries: a scrolling window over
// the list, with the ledger's balance against the account's beneath it.

namespace veldc::setup {

// The window's lines for the caller: the entries and the ledger's damaged entries
// (whose caller cannot be known), in file order.
std::vector<std::string> LedgerLines(const std::vector<shared::NumberedLedgerEntry>& entries,
                                     const std::vector<shared::LedgerProblem>& problems);

// What the caller's entries add up to.
struct LedgerBooks {
  int64_t balance = 0;  // the sum of the amounts
  int64_t total = 0;    // total credited after the last entry
  bool Agree(const shared::AccountRecord& account) const {
    return balance == account.balance && total == account.total;
  }
};
LedgerBooks BooksOf(const std::vector<shared::NumberedLedgerEntry>& entries);

// The line under the list: what the ledger leaves against what the account holds.
std::string LedgerSummary(const shared::AccountRecord& account, const LedgerBooks& books);

// Reads account `index` and the ledger and shows the caller's entries until Esc; the
// screen is put back. When the books disagree, R (after a question) settles them with
// an entry that brings the ledger to the account. A file that cannot be read is told
// to the sysop.
void RunLedgerWindow(console::Screen& screen, const AccountLedger& ledger, AccountStore& store,
                     int32_t index);

}  // namespace veldc::setup
