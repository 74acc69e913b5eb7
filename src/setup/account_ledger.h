#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/account_record.h"
#include "shared/ledger_file.h"

// The account editor's entries in the money ledger (VELDCHIT.LED beside VELDCHIT.USR):
// one for every change of an account the editor has put on disk. Each is appended
// right after the account write it records, so an entry exists exactly when the
// account changed; a failed append leaves the account as written and says why.

namespace veldc::setup {

class AccountLedger {
 public:
  // `path` is the ledger. An open that a door denies is tried again for up to
  // `patienceMs`, unless the program is being ended meanwhile.
  explicit AccountLedger(std::string path, int64_t patienceMs = 20000);

  const std::string& path() const { return path_; }
  shared::LedgerOpener Opener() const;

  // A record changed from `previous` (as it was on disk) to `stored`. Nothing is
  // appended when neither name, balance nor total changed. A new name is the old
  // account removed and one of the new name added, so that both names' books still add
  // up. True when nothing had to be appended or the append succeeded.
  bool RecordEdit(const shared::AccountRecord& previous, const shared::AccountRecord& stored,
                  std::string* error) const;
  bool RecordAdded(const shared::AccountRecord& added, std::string* error) const;
  // The books of an account that disagree with it (an account from before the ledger,
  // or a change whose entry was lost) are brought to what the account holds: one sysop
  // entry from `ledgerBalance` to the account's balance and total. The account itself
  // is not changed.
  bool RecordSettlement(const shared::AccountRecord& account, int64_t ledgerBalance,
                        std::string* error) const;
  // One entry per account dropped, in one append.
  bool RecordRemoved(const std::vector<shared::AccountRecord>& removed, std::string* error) const;

 private:
  std::string path_;
  int64_t patienceMs_;
};

}  // namespace veldc::setup
