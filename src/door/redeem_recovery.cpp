#include "door/redeem_recovery.h"

#include <algorithm>
#include <string>
#include <vector>

#include "door/ledger.h"
#include "door/redeem.h"
#include "door/redeem_journal.h"
#include "door/stock_file.h"
#include "door/text_format.h"
#include "platform/clock.h"
#include "platform/dir_search.h"
#include "platform/dos_error.h"
#include "platform/path.h"
#include "platform/process.h"
#include "shared/stock_record.h"

namespace veldc::door {
namespace {

using platform::File;

constexpr platform::OpenMode kTakeJournal{platform::Access::kReadWrite, platform::Share::kDenyAll,
                                          platform::Create::kNo, false};
constexpr platform::OpenMode kStockMode{platform::Access::kReadWrite, platform::Share::kDenyAll,
                                        platform::Create::kNo, false};
constexpr platform::OpenMode kUsedMode{platform::Access::kReadWrite, platform::Share::kDenyNone,
                                       platform::Create::kIfMissing, true};

int ReadAll(File& file, std::string* text) {
  text->clear();
  int rc = file.Seek(0);
  char buffer[4096];
  while (rc == 0) {
    size_t got = 0;
    rc = file.Read(buffer, sizeof buffer, &got);
    if (rc != 0 || got == 0) break;
    text->append(buffer, got);
  }
  return rc;
}

bool HoldsLine(std::string_view text, std::string_view id) {
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (shared::WithoutLineEnd(line) == id) return true;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return false;
}

// A journal that another door holds is tried this many times more, this far apart.
constexpr int kHeldJournalRounds = 20;
constexpr int kHeldJournalPauseMs = 50;

class Recovery {
 public:
  explicit Recovery(DoorContext& ctx) : ctx_(ctx), files_(StockFilesOf(ctx)) {}

  // True when every entry is settled.
  bool Settle(const std::vector<JournalEntry>& entries) {
    for (const JournalEntry& e : entries)
      if (!SettleOne(e)) return false;
    return true;
  }
  int credited() const { return credited_; }

 private:
  bool Fail(const std::string& what, int code) {
    ctx_.io.Log(Format("Unable to finish an interrupted redemption: %s (%s)", what.c_str(),
                       platform::DosErrorText(code)));
    return false;
  }

  bool SettleOne(const JournalEntry& e) {
    const std::string& stockPath = e.value == 10 ? files_.active10 : files_.active25;
    std::string used;
    {
      File usedFile;
      int rc = ctx_.opener.Open(files_.usedIds, kUsedMode, &usedFile);
      if (rc == 0) rc = ReadAll(usedFile, &used);
      if (rc != 0) return Fail(files_.usedIds, rc);
      const bool inUsed = HoldsLine(used, e.id);
      if (!e.marked) {
        // Did the mark happen? USED.ID is written before the mark, so an ID it lacks
        // was never marked by that door.
        if (!inUsed) return true;
        File stock;
        rc = ctx_.opener.Open(stockPath, kStockMode, &stock);
        if (rc != 0) return Fail(stockPath, rc);
        int64_t offset = -1;
        rc = FindAvailableId(stock, e.id, &offset);
        if (rc != 0) return Fail(stockPath, rc);
        if (offset >= 0) {
          // Killed between USED.ID and the mark. USED.ID already counts the ID as spent
          // (no door redeems it again), so the spending is finished: marked, then
          // credited below.
          rc = MarkIdUsed(stock, offset);
          if (rc == 0) rc = stock.Commit();
          if (rc != 0) {
            RestoreId(stock, offset, e.id);
            return Fail(stockPath, rc);
          }
        }
      }
      if (!inUsed) {
        std::string entry = e.id + "\r\n";
        rc = usedFile.Write(entry.data(), entry.size());
        if (rc == 0) rc = usedFile.Commit();
        if (rc != 0) return Fail(files_.usedIds, rc);
      }
    }
    Account account;
    int rc = 0;
    AccountStatus status = FindOrCreateAccount(ctx_.opener, DoorFile(ctx_, kAccountFileName),
                                               e.callerName, &account, &rc);
    if (status != AccountStatus::kFound && status != AccountStatus::kAdded)
      return Fail(std::string(kAccountFileName), rc);
    if (account.record.total != e.totalBefore) {
      if (account.record.total != e.totalBefore + e.value)
        ctx_.io.Log(
            Format("The account of %s changed since %s ($%d) was redeemed; taken as credited",
                   e.callerName.c_str(), e.id.c_str(), e.value));
      // The door may have been killed between its rewrite and its ledger entry.
      return EnsureLedgerEntry(e, account.record);
    }
    account.record.balance += e.value;
    account.record.total += e.value;
    status = RewriteAccount(ctx_.opener, DoorFile(ctx_, kAccountFileName), &account, &rc);
    if (!Stored(status)) return Fail(std::string(kAccountFileName), rc);
    ctx_.io.Log(
        Format("Credited %s to %s after an interrupted call", e.id.c_str(), e.callerName.c_str()));
    ++credited_;
    return EnsureLedgerEntry(e, account.record);
  }

  // The ledger's redemption entry for the ID, added when it is missing. An ID is
  // redeemed once only, so its entry is found by the ID alone.
  bool EnsureLedgerEntry(const JournalEntry& e, const shared::AccountRecord& account) {
    std::string error;
    if (!ledgerRead_) {
      shared::LedgerContents contents;
      if (!shared::ReadLedger(LedgerOpenerOf(ctx_), LedgerPath(ctx_), &contents, &error)) {
        ctx_.io.Log(Format("Unable to finish an interrupted redemption: %s", error.c_str()));
        return false;
      }
      for (const shared::NumberedLedgerEntry& n : contents.entries)
        if (n.entry.kind == shared::LedgerKind::kRedeem) inLedger_.push_back(n.entry.reference);
      ledgerRead_ = true;
    }
    if (std::find(inLedger_.begin(), inLedger_.end(), e.id) != inLedger_.end()) return true;
    // The entry is the killed door's: its node, when its journal says it.
    shared::LedgerEntry entry = shared::StampedLedgerEntry(
        shared::LedgerKind::kRedeem, e.callerName, e.node != 0 ? e.node : ctx_.control.NodeNumber);
    entry.amount = e.value;
    entry.reference = e.id;
    entry.balanceAfter = account.balance;
    entry.totalAfter = account.total;
    if (!shared::AppendLedgerEntries(LedgerOpenerOf(ctx_), LedgerPath(ctx_), {entry}, &error)) {
      ctx_.io.Log(Format("Unable to finish an interrupted redemption: %s", error.c_str()));
      return false;
    }
    inLedger_.push_back(e.id);
    return true;
  }

  DoorContext& ctx_;
  StockFiles files_;
  int credited_ = 0;
  bool ledgerRead_ = false;
  std::vector<std::string> inLedger_;  // IDs the ledger holds redemptions of
};

enum class JournalOutcome { kDone, kHeld, kLeft };

// Settles one journal and removes it; kHeld while another door holds it, kLeft when
// it has to wait for a later start.
JournalOutcome SettleJournal(DoorContext& ctx, Recovery& recovery, const std::string& path) {
  File journal;
  int rc = journal.Open(path, kTakeJournal);
  if (rc == platform::kDosFileNotFound) return JournalOutcome::kDone;  // settled meanwhile
  if (rc != 0) return JournalOutcome::kHeld;
  std::string text;
  if (ReadAll(journal, &text) != 0) return JournalOutcome::kLeft;
  const std::vector<JournalEntry> entries = ParseJournal(text);
  // A caller who is in a door now is left to that door: the total on disk can move
  // under this one, and that door may write back an account read before the credit.
  std::vector<std::string> locked;
  bool free = true;
  for (const JournalEntry& e : entries) {
    if (std::find(locked.begin(), locked.end(), e.callerName) != locked.end()) continue;
    if (!ctx.callerLocks.TakeOther(e.callerName)) {
      free = false;
      break;
    }
    locked.push_back(e.callerName);
  }
  const bool settled = free && recovery.Settle(entries);
  for (const std::string& name : locked) ctx.callerLocks.ReleaseOther(name);
  if (!settled) return JournalOutcome::kLeft;
  journal.Truncate(0);
  journal.Commit();
  platform::RemoveFile(path);
  return JournalOutcome::kDone;
}

}  // namespace

int RecoverInterruptedRedemptions(DoorContext& ctx) {
  std::vector<platform::DirEntry> found;
  if (platform::FindFiles(DoorFile(ctx, kJournalPattern), 0, &found) != 0) return 0;
  if (!ctx.callerLocks.IsOpen())
    ctx.callerLocks.Open(ctx.opener, DoorFile(ctx, kCallerLockFileName));
  Recovery recovery(ctx);
  std::vector<std::string> held;
  for (const platform::DirEntry& entry : found) {
    // None is this door's own: it makes one only when it redeems, under a new name.
    const std::string path = DoorFile(ctx, entry.name);
    if (SettleJournal(ctx, recovery, path) == JournalOutcome::kHeld) held.push_back(path);
  }
  // A running door holds its journal only from an ID's note until the account holds
  // its credit (for long only when the account cannot be written), and a door looking
  // at a killed door's journal for a while shorter still. This caller's own journals
  // must be settled before the account is read, so held ones are tried again a little.
  if (!held.empty()) ctx.io.Flush();
  for (int round = 0; round < kHeldJournalRounds && !held.empty(); ++round) {
    platform::SleepMs(kHeldJournalPauseMs);
    std::vector<std::string> still;
    for (const std::string& path : held)
      if (SettleJournal(ctx, recovery, path) == JournalOutcome::kHeld) still.push_back(path);
    held = std::move(still);
  }
  return recovery.credited();
}

}  // namespace veldc::door
