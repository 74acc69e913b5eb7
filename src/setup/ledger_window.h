#pragma once

#include <string>
#include <vector>

#include "platform/console/screen.h"
#include "shared/account_record.h"
#include "shared/ledger_file.h"

// The account editor's view of one caller's ledger entries: a scrolling window over
// the list, with the ledger's balance against the account's beneath it.

namespace veldc::setup {

// The window's lines for the caller: the entries and the ledger's damaged entries
// (whose caller cannot be known), in file order.
std::vector<std::string> LedgerLines(const std::vector<shared::NumberedLedgerEntry>& entries,
                                     const std::vector<shared::LedgerProblem>& problems);

// The line under the list: what the ledger leaves against what the account holds.
std::string LedgerSummary(const shared::AccountRecord& account,
                          const std::vector<shared::NumberedLedgerEntry>& entries);

// Reads the ledger and shows the caller's entries until Esc; the screen is put back.
// A ledger that cannot be read is told to the sysop.
void RunLedgerWindow(console::Screen& screen, const shared::LedgerOpener& opener,
                     const std::string& ledgerPath, const shared::AccountRecord& account);

}  // namespace veldc::setup
