#include "door/redeem_recovery.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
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
constexpr platform::OpenMode kRefundMode{platform::Access::kReadWrite, platform::Share::kDenyWrite,
                                         platform::Create::kNo, false};
constexpr platform::OpenMode kSetAsideMode{platform::Access::kWrite, platform::Share::kDenyWrite,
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

std::string ImageOf(const shared::LedgerEntry& entry) {
  const auto image = entry.Encode();
  return std::string(reinterpret_cast<const char*>(image.data()), image.size());
}

// What the ledger's give-back entry of a purchase says, naming the purchase.
std::string GiveBackReference(uint32_t purchaseCrc) {
  return Format("upgrade not delivered %08X", static_cast<unsigned>(purchaseCrc));
}

const std::string& CallerOf(const JournalEvent& e) {
  return e.isChange ? e.change.entry.callerName : e.redemption.callerName;
}

// A journal that another door holds is tried this many times more, this far apart.
constexpr int kHeldJournalRounds = 20;
constexpr int kHeldJournalPauseMs = 50;

enum class Outcome { kSettled, kLeft, kSetAside };

// A change of the account the ledger lacks, in the order the journal has it.
struct Item {
  const JournalEvent* event;
  int32_t balance = 0;  // what it does to the balance
  int32_t total = 0;    // and to the total credited
};

class Recovery {
 public:
  explicit Recovery(DoorContext& ctx) : ctx_(ctx), files_(StockFilesOf(ctx)) {}

  // Settles the events of one caller of the journal at `path` (held in `journal`).
  Outcome SettleCaller(const std::string& name, const std::vector<const JournalEvent*>& events,
                       const std::string& path, File& journal, std::string* why) {
    Account account;
    bool missing = false;
    int rc = 0;
    if (FindAccount(ctx_.opener, DoorFile(ctx_, kAccountFileName), name, &account, &missing, &rc) !=
        AccountStatus::kFound) {
      if (!missing) return Fail(std::string(kAccountFileName), rc);
      *why = "there is no account of " + name;
      return Outcome::kSetAside;
    }
    if (!ReadLedgerNow()) return Outcome::kLeft;

    std::vector<Item> items;
    std::vector<const JournalChange*> giveBack;  // purchases whose money goes back
    std::set<uint32_t> answered;                 // purchases a give-back already answers
    for (const JournalEvent* e : events)
      if (e->isChange && e->change.kind == JournalChange::Kind::kGiveBack)
        answered.insert(AnsweredBy(e->change.entry.reference));
    for (const JournalEvent* e : events) {
      if (!e->isChange) {
        const JournalEntry& r = e->redemption;
        if (redeemed_.count(r.id) != 0) continue;  // credited, to this caller or another
        Outcome o = Spent(r, path);
        if (o == Outcome::kLeft) return o;
        if (o == Outcome::kSetAside) continue;  // not this caller's, or not known whose
        items.push_back({e, r.value, r.value});
        continue;
      }
      const JournalChange& c = e->change;
      const bool inLedger = images_.count(c.image) != 0;
      if (c.kind == JournalChange::Kind::kPurchase && !c.done && c.entry.amount != 0 &&
          answered.count(c.crc) == 0)
        giveBack.push_back(&c);
      if (inLedger) continue;
      if (c.kind == JournalChange::Kind::kRefund && !c.done) {
        Outcome o = LookAtRequest(c, &refundWhole_[c.crc]);
        if (o != Outcome::kSettled) return o;
      }
      items.push_back({e, c.entry.amount, 0});
    }

    if (items.empty() && giveBack.empty()) return Outcome::kSettled;  // the ledger has it all
    // How far the account on disk already holds the changes the ledger lacks: from
    // where the ledger last left the caller (or, for a caller it never named, where
    // the journal says the first change started).
    std::optional<int64_t> baseBalance;
    int64_t baseTotal = 0;
    if (auto last = lastOf_.find(name); last != lastOf_.end()) {
      baseBalance = last->second.balanceAfter;
      baseTotal = last->second.totalAfter;
    } else if (!items.empty()) {
      const JournalEvent* first = items.front().event;
      if (first->isChange) {
        baseBalance = int64_t{first->change.entry.balanceAfter} - first->change.entry.amount;
        baseTotal = first->change.entry.totalAfter;
      } else {
        baseTotal = first->redemption.totalBefore;
      }
    } else {
      baseBalance = account.record.balance;
      baseTotal = account.record.total;
    }
    std::optional<size_t> held;
    int64_t balance = baseBalance.value_or(0), total = baseTotal;
    for (size_t k = 0;; ++k) {
      if (total == account.record.total && (!baseBalance || balance == account.record.balance))
        held = k;
      if (k == items.size()) break;
      balance += items[k].balance;
      total += items[k].total;
    }
    if (!held) {
      *why = Format("the account of %s ($%ld, total $%ld) is not where the ledger left it",
                    name.c_str(), static_cast<long>(account.record.balance),
                    static_cast<long>(account.record.total));
      return Outcome::kSetAside;
    }

    // What is in the account gets its entries; what is not is made now, or dropped.
    shared::AccountRecord after = account.record;
    std::vector<shared::LedgerEntry> entries;
    std::string lines;
    std::vector<std::string> logLines;
    int64_t runBalance = account.record.balance, runTotal = baseTotal;
    if (baseBalance)
      runBalance = *baseBalance;
    else
      for (size_t i = 0; i < *held; ++i) runBalance -= items[i].balance;
    for (size_t i = 0; i < items.size(); ++i) {
      const JournalEvent& e = *items[i].event;
      const bool inAccount = i < *held;
      if (!e.isChange) {
        const JournalEntry& r = e.redemption;
        if (!inAccount) {
          after.balance += r.value;
          after.total += r.value;
          logLines.push_back(
              Format("Credited %s to %s after an interrupted call", r.id.c_str(), name.c_str()));
        }
        runBalance += r.value;
        runTotal += r.value;
        shared::LedgerEntry entry = shared::StampedLedgerEntry(
            shared::LedgerKind::kRedeem, name, r.node != 0 ? r.node : ctx_.control.NodeNumber);
        entry.amount = r.value;
        entry.reference = r.id;
        entry.balanceAfter = static_cast<int32_t>(inAccount ? runBalance : after.balance);
        entry.totalAfter = static_cast<int32_t>(inAccount ? runTotal : after.total);
        entries.push_back(std::move(entry));
        continue;
      }
      const JournalChange& c = e.change;
      runBalance += c.entry.amount;
      if (inAccount) {
        entries.push_back(c.entry);
        continue;
      }
      const bool refundWhole =
          c.kind == JournalChange::Kind::kRefund && (c.done || refundWhole_[c.crc]);
      if (c.kind == JournalChange::Kind::kPurchase ||
          (c.kind == JournalChange::Kind::kRefund && !refundWhole)) {
        // Never charged (the upgrade never reached the drop file either), or a request
        // that never reached its file whole: nothing left the account.
        lines += JournalLine(Format("~%08X", static_cast<unsigned>(c.crc)));
        std::erase(giveBack, &c);
        if (c.kind == JournalChange::Kind::kRefund)
          logLines.push_back(
              Format("The refund request of %s for $%ld was not recorded before an "
                     "interrupted call; the balance stays in the account",
                     name.c_str(), static_cast<long>(-c.entry.amount)));
        continue;
      }
      after.balance += c.entry.amount;
      entries.push_back(c.entry);
      if (c.kind == JournalChange::Kind::kRefund)
        logLines.push_back(
            Format("Took the refund request of %s for $%ld after an interrupted call", name.c_str(),
                   static_cast<long>(-c.entry.amount)));
    }
    for (const JournalChange* p : giveBack) {
      // The money went, and the upgrade cannot be known to have reached the BBS.
      after.balance -= p->entry.amount;
      shared::LedgerEntry back =
          shared::StampedLedgerEntry(shared::LedgerKind::kPurchase, name,
                                     p->entry.node != 0 ? p->entry.node : ctx_.control.NodeNumber);
      back.amount = -p->entry.amount;
      back.optionNumber = p->entry.optionNumber;
      back.reference = GiveBackReference(p->crc);
      back.balanceAfter = after.balance;
      back.totalAfter = after.total;
      lines += JournalLine("<" + EntryHex(back));
      entries.push_back(back);
      logLines.push_back(
          Format("Gave $%ld back to %s: the upgrade \"%s\" of an interrupted call is "
                 "not known to have reached the BBS",
                 static_cast<long>(-p->entry.amount), name.c_str(), p->entry.reference.c_str()));
    }

    // What this door is about to do goes into the journal first: killed in the middle,
    // the next door finds it there and does not do it twice.
    if (!lines.empty()) {
      rc = journal.SeekToEnd();
      if (rc == 0) rc = journal.Write(lines.data(), lines.size());
      if (rc == 0) rc = journal.Commit();
      if (rc != 0) return Fail(path, rc);
    }
    if (after.balance != account.record.balance || after.total != account.record.total) {
      account.record = after;
      if (!Stored(RewriteAccount(ctx_.opener, DoorFile(ctx_, kAccountFileName), &account, &rc)))
        return Fail(std::string(kAccountFileName), rc);
    }
    if (!entries.empty()) {
      std::string error;
      if (!shared::AppendLedgerEntries(LedgerOpenerOf(ctx_), LedgerPath(ctx_), entries, &error)) {
        ctx_.io.Log(Format("Unable to finish an interrupted call: %s", error.c_str()));
        return Outcome::kLeft;
      }
      for (const shared::LedgerEntry& entry : entries) Learn(entry);
    }
    for (const std::string& line : logLines) {
      if (line.starts_with("Credited ")) ++credited_;
      ctx_.io.Log(line);
    }
    return Outcome::kSettled;
  }

  int credited() const { return credited_; }

 private:
  Outcome Fail(const std::string& what, int code) {
    ctx_.io.Log(Format("Unable to finish an interrupted call: %s (%s)", what.c_str(),
                       platform::DosErrorText(code)));
    return Outcome::kLeft;
  }

  static uint32_t AnsweredBy(std::string_view reference) {
    const std::string prefix = GiveBackReference(0).substr(0, 22);
    if (!reference.starts_with(prefix) || reference.size() != prefix.size() + 8) return 0;
    return static_cast<uint32_t>(
        std::strtoul(std::string(reference.substr(prefix.size())).c_str(), nullptr, 16));
  }

  void Learn(const shared::LedgerEntry& e) {
    if (e.kind == shared::LedgerKind::kRedeem) redeemed_.insert(e.reference);
    images_.insert(ImageOf(e));
    lastOf_[e.callerName] = e;
  }

  bool ReadLedgerNow() {
    shared::LedgerContents contents;
    std::string error;
    if (!shared::ReadLedger(LedgerOpenerOf(ctx_), LedgerPath(ctx_), &contents, &error)) {
      ctx_.io.Log(Format("Unable to finish an interrupted call: %s", error.c_str()));
      return false;
    }
    redeemed_.clear();
    images_.clear();
    lastOf_.clear();
    for (const shared::NumberedLedgerEntry& n : contents.entries) Learn(n.entry);
    return true;
  }

  // Whether the journal's door spent the ID: kSettled when it did (the ID is then
  // marked and in USED.ID), kSetAside when it did not or when that cannot be known.
  Outcome Spent(const JournalEntry& e, const std::string& path) {
    const std::string& stockPath = e.value == 10 ? files_.active10 : files_.active25;
    File usedFile;
    std::string used;
    int rc = ctx_.opener.Open(files_.usedIds, kUsedMode, &usedFile);
    if (rc == 0) rc = ReadAll(usedFile, &used);
    if (rc != 0) return Fail(files_.usedIds, rc);
    const bool inUsed = HoldsLine(used, e.id);
    if (!e.marked) {
      // USED.ID is written before the mark, so an ID it lacks was never spent.
      if (!inUsed) return Outcome::kSetAside;
      File stock;
      rc = ctx_.opener.Open(stockPath, kStockMode, &stock);
      if (rc != 0) return Fail(stockPath, rc);
      int64_t offset = -1;
      rc = FindAvailableId(stock, e.id, &offset);
      if (rc != 0) return Fail(stockPath, rc);
      if (offset >= 0) {
        // Killed between USED.ID and the mark: no door credits an ID USED.ID holds, so
        // the spending is finished here, and the credit is this caller's.
        rc = MarkIdUsed(stock, offset);
        if (rc == 0) rc = stock.Commit();
        if (rc != 0) {
          RestoreId(stock, offset, e.id);
          return Fail(stockPath, rc);
        }
        return Outcome::kSettled;
      }
      // In USED.ID and marked, but this journal never saw its mark: this door, or
      // another that found it available after this one died. Every door notes an ID
      // in its journal before USED.ID and keeps the journal until the ledger has the
      // credit, so another spender is a journal now or an entry in the ledger.
      return WhoseIsIt(e, path);
    }
    if (!inUsed) {
      std::string line = e.id + "\r\n";
      rc = usedFile.Write(line.data(), line.size());
      if (rc == 0) rc = usedFile.Commit();
      if (rc != 0) return Fail(files_.usedIds, rc);
    }
    return Outcome::kSettled;
  }

  Outcome WhoseIsIt(const JournalEntry& e, const std::string& path) {
    std::vector<platform::DirEntry> found;
    if (platform::FindFiles(DoorFile(ctx_, kJournalPattern), 0, &found) != 0) found.clear();
    for (const platform::DirEntry& entry : found) {
      const std::string other = DoorFile(ctx_, entry.name);
      if (platform::NamePart(other) == platform::NamePart(path)) continue;
      File journal;
      if (journal.Open(other, {platform::Access::kRead, platform::Share::kDenyWrite,
                               platform::Create::kNo, false}) != 0)
        return Outcome::kLeft;  // a running door's, or one being settled: ask again later
      std::string text;
      if (ReadAll(journal, &text) != 0) return Outcome::kLeft;
      for (const JournalEvent& o : ReadJournal(text).events) {
        if (o.isChange || o.redemption.id != e.id) continue;
        if (!o.redemption.marked)
          ctx_.io.Log(
              Format("%s is spent and two interrupted calls noted it (%s and %s); it is "
                     "credited to neither, ask the sysop",
                     e.id.c_str(), e.callerName.c_str(), o.redemption.callerName.c_str()));
        return Outcome::kSetAside;
      }
    }
    if (!ReadLedgerNow()) return Outcome::kLeft;
    return redeemed_.count(e.id) != 0 ? Outcome::kSetAside : Outcome::kSettled;
  }

  // Whether a refund request that never said it was on disk is there whole; a part of
  // it at the end of the file is cut off. kLeft when the file cannot be looked at.
  Outcome LookAtRequest(const JournalChange& c, bool* whole) {
    *whole = false;
    const std::string& path = ctx_.setup.RefundFilePath;
    if (path.empty()) return Outcome::kSettled;
    File file;
    int rc = ctx_.opener.Open(path, kRefundMode, &file);
    if (rc == platform::kDosFileNotFound) return Outcome::kSettled;
    std::string bytes;
    if (rc == 0) rc = ReadAll(file, &bytes);
    if (rc != 0) return Fail(path, rc);
    const size_t at = static_cast<size_t>(c.offset);
    if (bytes.size() <= at) return Outcome::kSettled;
    const std::string_view tail = std::string_view(bytes).substr(at);
    if (tail.starts_with(c.request)) {
      *whole = true;
      return Outcome::kSettled;
    }
    // How much of it is there: a kill can cut a write short.
    size_t part = 0;
    while (part < tail.size() && part < c.request.size() && tail[part] == c.request[part]) ++part;
    if (part == 0) return Outcome::kSettled;
    if (part == tail.size()) {
      rc = file.Truncate(c.offset);
      if (rc == 0) rc = file.Commit();
      if (rc != 0) return Fail(path, rc);
    } else {
      // Other nodes added their requests after the part (each on a line of its own):
      // the file is written anew without it, beside the old one and then in its place,
      // so that a kill now loses none of theirs.
      std::string_view rest = tail.substr(part);
      if (part >= 2 && tail.substr(part - 2).starts_with("\r\nUser ")) {
        part -= 2;
        rest = tail.substr(part);
      } else if (!rest.starts_with("User ") && !rest.starts_with("\r\nUser ")) {
        ctx_.io.Log(
            Format("A refund request of %s that an interrupted call left half written "
                   "in %s at byte %lld cannot be told from what follows it; check it",
                   c.entry.callerName.c_str(), path.c_str(), static_cast<long long>(c.offset)));
        return Outcome::kSettled;
      }
      const std::string rewritten = bytes.substr(0, at) + std::string(rest);
      const std::string temporary = platform::DirectoryPart(path) + "VDCREFND.TMP";
      File out;
      rc = out.Open(temporary, {platform::Access::kWrite, platform::Share::kDenyAll,
                                platform::Create::kTruncate});
      if (rc == 0) rc = out.Write(rewritten.data(), rewritten.size());
      if (rc == 0) rc = out.Commit();
      if (rc == 0) rc = out.Close();
      if (rc == 0) {
        const platform::Replacement replaced = platform::ReplaceFile(temporary, path);
        if (!replaced.replaced)
          rc = replaced.error != 0 ? replaced.error : platform::kDosWriteFault;
      }
      if (rc != 0) {
        out.Close();
        platform::RemoveFile(temporary);
        return Fail(path, rc);
      }
    }
    ctx_.io.Log(
        Format("Cut a refund request of %s that an interrupted call left half written "
               "off %s",
               c.entry.callerName.c_str(), path.c_str()));
    return Outcome::kSettled;
  }

  DoorContext& ctx_;
  StockFiles files_;
  int credited_ = 0;
  std::set<std::string> redeemed_;                     // IDs the ledger credits
  std::set<std::string> images_;                       // every entry's bytes
  std::map<std::string, shared::LedgerEntry> lastOf_;  // each caller's last entry
  std::map<uint32_t, bool> refundWhole_;
};

enum class JournalOutcome { kDone, kHeld, kLeft };

// Damaged lines and what could not be settled go to R<...>.BAD beside the journal,
// for the sysop; the log says so.
void SetAside(DoorContext& ctx, const std::string& path, const std::vector<std::string>& lines,
              const std::string& why) {
  std::string bad = path.substr(0, path.size() - 3) + "BAD";
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  File file;
  int rc = file.Open(bad, kSetAsideMode);
  if (rc == 0) rc = file.Write(text.data(), text.size());
  if (rc == 0) rc = file.Commit();
  ctx.io.Log(Format("Set aside %zu lines of %s in %s, not credited: %s", lines.size(),
                    platform::NamePart(path).c_str(), platform::NamePart(bad).c_str(),
                    rc == 0 ? why.c_str() : platform::DosErrorText(rc)));
}

// Settles one journal and removes it; kHeld while another door holds it, kLeft when
// it has to wait for a later start.
JournalOutcome SettleJournal(DoorContext& ctx, Recovery& recovery, const std::string& path) {
  File journal;
  int rc = journal.Open(path, kTakeJournal);
  if (rc == platform::kDosFileNotFound) return JournalOutcome::kDone;  // settled meanwhile
  if (rc != 0) return JournalOutcome::kHeld;
  std::string text;
  if (ReadAll(journal, &text) != 0) return JournalOutcome::kLeft;
  const ParsedJournal parsed = ReadJournal(text);
  std::vector<std::string> names;
  for (const JournalEvent& e : parsed.events)
    if (std::find(names.begin(), names.end(), CallerOf(e)) == names.end())
      names.push_back(CallerOf(e));
  // A caller who is in a door now is left to that door: the account on disk can move
  // under this one, and that door may write back an account read before the credit.
  std::vector<std::string> locked;
  bool free = true;
  for (const std::string& name : names) {
    if (!ctx.callerLocks.TakeOther(name)) {
      free = false;
      break;
    }
    locked.push_back(name);
  }
  bool left = !free;
  std::vector<std::string> aside = parsed.damaged;
  std::string why = parsed.damaged.empty() ? "" : "the lines do not read whole";
  for (size_t n = 0; n < names.size() && free; ++n) {
    std::vector<const JournalEvent*> events;
    for (const JournalEvent& e : parsed.events)
      if (CallerOf(e) == names[n]) events.push_back(&e);
    std::string reason;
    Outcome o = recovery.SettleCaller(names[n], events, path, journal, &reason);
    if (o == Outcome::kLeft) left = true;
    if (o != Outcome::kSetAside) continue;
    for (const JournalEvent* e : events) {
      aside.push_back(e->isChange ? "change " + EntryHex(e->change.entry)
                                  : "redemption of " + e->redemption.id + " for " +
                                        e->redemption.callerName);
    }
    why += (why.empty() ? "" : "; ") + reason;
  }
  for (const std::string& name : locked) ctx.callerLocks.ReleaseOther(name);
  if (left) return JournalOutcome::kLeft;
  if (!aside.empty()) SetAside(ctx, path, aside, why);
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
