/*
 * Turns account changes into ledger entries and appends them to the ledger file. Each Record
 * method derives its entries from the account records it is given and passes them on with the
 * function from Opener, which decides how long a denied open is retried. The object holds just the
 * path and that patience, so calls do not depend on each other.
 */
#include "setup/account_ledger.h"

#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/signals.h"

namespace veldc::setup {
namespace {

using shared::AccountRecord;
using shared::LedgerEntry;
using shared::LedgerKind;

constexpr int kPauseMs = 10;

// Books the account down from its balance to zero. A null note leaves the reference as
// SysopLedgerEntry made it.
LedgerEntry Removal(const AccountRecord& r, const char* note) {
  LedgerEntry e = shared::SysopLedgerEntry(LedgerKind::kAccountRemoved, r.name, r.balance, 0, 0);
  if (note != nullptr) e.reference = note;
  return e;
}

LedgerEntry Addition(const AccountRecord& r, const char* note) {
  LedgerEntry e =
      shared::SysopLedgerEntry(LedgerKind::kAccountAdded, r.name, 0, r.balance, r.total);
  if (note != nullptr) e.reference = note;
  return e;
}

}  // namespace

AccountLedger::AccountLedger(std::string path, int64_t patienceMs)
    : path_(std::move(path)), patienceMs_(patienceMs) {}

shared::LedgerOpener AccountLedger::Opener() const {
  // Copied so that the returned function does not refer to this object and may outlive it.
  const int64_t patience = patienceMs_;
  return [patience](std::string_view path, platform::OpenMode mode, platform::File* file) {
    const int64_t start = platform::MonotonicMs();
    for (;;) {
      int rc = file->Open(path, mode);
      // Only a denied open is retried; success and other errors return at once. The time is tested
      // after the attempt, so even a patience of 0 gives one try.
      if (rc != platform::kDosAccessDenied || platform::EndSignalWaiting() ||
          platform::MonotonicMs() - start >= patience)
        return rc;
      platform::SleepMs(kPauseMs);
    }
  };
}

bool AccountLedger::RecordEdit(const AccountRecord& previous, const AccountRecord& stored,
                               std::string* error) const {
  // Tested before the amounts, so a rename with unchanged amounts is still recorded. Both entries
  // go in one append.
  if (stored.name != previous.name)
    return shared::AppendLedgerEntries(
        Opener(), path_, {Removal(previous, "renamed"), Addition(stored, "renamed")}, error);
  if (stored.balance == previous.balance && stored.total == previous.total) return true;
  return shared::AppendSysopLedgerEntry(Opener(), path_, LedgerKind::kSysopEdit, stored.name,
                                        previous.balance, stored.balance, stored.total, error);
}

bool AccountLedger::RecordAdded(const AccountRecord& added, std::string* error) const {
  return shared::AppendSysopLedgerEntry(Opener(), path_, LedgerKind::kAccountAdded, added.name, 0,
                                        added.balance, added.total, error);
}

bool AccountLedger::RecordSettlement(const AccountRecord& account, int64_t ledgerBalance,
                                     std::string* error) const {
  LedgerEntry e = shared::SysopLedgerEntry(LedgerKind::kSysopEdit, account.name, 0, account.balance,
                                           account.total);
  // Replaces the amount with the gap between account and books: a balance of 50 against books of
  // 80 gives -30.
  e.amount = static_cast<int32_t>(int64_t{account.balance} - ledgerBalance);
  e.reference = "books settled";
  return shared::AppendLedgerEntries(Opener(), path_, {e}, error);
}

bool AccountLedger::RecordRemoved(const std::vector<AccountRecord>& removed,
                                  std::string* error) const {
  std::vector<LedgerEntry> entries;
  entries.reserve(removed.size());
  for (const AccountRecord& r : removed) entries.push_back(Removal(r, nullptr));
  return shared::AppendLedgerEntries(Opener(), path_, entries, error);
}

}  // namespace veldc::setup
