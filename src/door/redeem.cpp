#include "door/redeem.h"

#include <limits>
#include <string>
#include <vector>

#include "door/ledger.h"
#include "door/screens.h"
#include "door/text_format.h"
#include "platform/dos_error.h"
#include "platform/path.h"
#include "platform/process.h"
#include "shared/stock_record.h"

namespace veldc::door {
namespace {

void EntryHeader(DoorIo& io, bool ansi) {
  if (ansi) {
    FramedBanner(io,
                 {"   You may now enter upto 10 VALID CHIT ID#, which will be",
                  "   used to upgrade your access level to this BBS! Enter the",
                  "   IDs carefully. Press `red`[ENTER] `bright white`at a new line to STOP."},
                 true);
  } else {
    io.Print("\n\r\n\r               You may now enter upto 10 VALID CHIT ID#, which will be");
    io.Print("\n\r                   used to upgrade your access level to this BBS! Enter the");
    io.Print("\n\r                   IDs carefully. Press [ENTER] at a new line to STOP.");
    PlainUnderline(io);
  }
  io.Print("\n\r\n\r");
}

void ResultsHeader(DoorIo& io, bool ansi) {
  if (ansi) {
    FramedBanner(io, {"        Testing the CHIT code(s) you have entered       "}, true);
  } else {
    io.Print("\n\r\n\r                        Testing the CHIT code(s) you have entered       ");
    PlainUnderline(io);
  }
  io.Print("\n\r\n\r");
  io.Print("          ID          PROCESS       VALID ID      PRICE TAG   TOTAL AMOUNT\n\r");
  io.Print("        -------       -------       --------      ---------   ------------\n\r\n\r");
}

std::vector<std::string> AskForIds(DoorIo& io) {
  std::vector<std::string> ids;
  while (ids.size() < static_cast<size_t>(kMaxIdsPerVisit)) {
    io.Print(Format("   CHIT ID #%02d: ", static_cast<int>(ids.size()) + 1));
    std::string line = io.InputLine(static_cast<int>(shared::kChitIdLength), '0', '9');
    if (line.empty()) break;
    if (!shared::IsChitId(line)) {
      io.Print("Invalid CHIT ID\n\r");
      continue;
    }
    ids.push_back(line);
  }
  return ids;
}

}  // namespace

bool CanTakeCredit(const shared::AccountRecord& account) {
  constexpr int32_t kLimit = std::numeric_limits<int32_t>::max() - kLargestIdValue;
  return account.balance <= kLimit && account.total <= kLimit;
}

StockFiles StockFilesOf(const DoorContext& ctx) {
  std::string usedDir = ctx.setup.DoorDir.empty() ? ctx.filesDir : ctx.setup.DoorDir;
  return {ctx.setup.Active10Path, ctx.setup.Active25Path,
          platform::WithTrailingSeparator(usedDir) + "USED.ID"};
}

void RedeemIds(DoorContext& ctx) {
  DoorIo& io = ctx.io;
  const bool ansi = ctx.control.AnsiCapable;
  io.ClearScreen();
  EntryHeader(io, ansi);
  std::vector<std::string> ids = AskForIds(io);
  if (ids.empty()) return;

  io.ClearScreen();
  ResultsHeader(io, ansi);
  const StockFiles files = StockFilesOf(ctx);
  int runningTotal = 0;
  shared::AccountRecord& account = ctx.account.record;
  AccountStatus saved = AccountStatus::kFound;
  bool anyUnchecked = false;
  // IDs not spent because the account could take no more credit.
  std::vector<bool> atLimit(ids.size(), false);
  // The IDs are looked up together; each is then spent, credited and shown in turn.
  auto stepsFor = [&](size_t i) {
    const std::string& id = ids[i];
    // The journal holds the ID before it is spent, so that a door killed before the
    // account holds the credit is settled by the next door that starts.
    RedeemSteps steps;
    steps.found = [&ctx, &account, &atLimit, i, id](int value) -> int {
      if (!CanTakeCredit(account)) {
        atLimit[i] = true;
        return platform::kDosAccessDenied;  // not spent; told as the limit, not as this
      }
      return ctx.journal.Note(ctx.opener, ctx.filesDir,
                              {id, false, value, ctx.account.number, account.total, account.name,
                               ctx.control.NodeNumber});
    };
    steps.marked = [&ctx, id] { ctx.journal.Marked(id); };
    steps.undone = [&ctx, id] { ctx.journal.Cancel(id); };
    return steps;
  };
  auto checked = [&](size_t i, const IdCheck& check) {
    const std::string& id = ids[i];
    io.Print(Format("`bright white`        %s        ****           ", id.c_str()));
    if (atLimit[i]) {
      // Refused before the ID was spent: it stays available.
      io.Print("`bright red` NO`bright white`  (your account holds all the credit it can)\n\r");
      io.Log(Format("[ Not used ] %s: the account of %s is at its credit limit", id.c_str(),
                    account.name.c_str()));
      return;
    }
    if (check.value > 0) {
      // Credited in memory at once: a call that ends on the next line still saves it.
      runningTotal += check.value;
      account.balance += check.value;
      account.total += check.value;
      shared::LedgerEntry entry = NewLedgerEntry(ctx, shared::LedgerKind::kRedeem);
      entry.amount = check.value;
      entry.reference = id;
      NoteLedgerEntry(ctx, std::move(entry));
      saved = StoreAccount(ctx, ctx.opener);
    }
    for (const std::string& problem : check.problems) io.Log(problem);
    if (check.value > 0) {
      io.Print(Format(" YES      $%02d.00     $%3d.00\n\r", check.value, runningTotal));
      io.Log(Format("[ Valid ID ] %s $%d", id.c_str(), check.value));
    } else if (check.unchecked) {
      // A file that is missing or locked says nothing about the caller's ID.
      anyUnchecked = true;
      io.Print("`bright yellow` NOT CHECKED`bright white`\n\r");
      io.Log(Format("[Not checked] %s: a file it needs failed, the ID is not used", id.c_str()));
    } else {
      io.Print("`bright red` NO`bright white`\n\r");
      io.Log(Format("[InValid ID] %s $%d", id.c_str(), 0));
    }
  };
  CheckChitIds(ctx.opener, files, ids, stepsFor, checked);
  // Every credit is on disk, or stays in memory and in the journal until a later
  // rewrite (at the latest when the door ends) gets it there.
  if (anyUnchecked)
    io.Print(
        "\n\r`bright red` Some IDs cannot be checked now and were not used: please tell the"
        "\n\r sysop. They stay valid to enter again later.`bright white`\n\r");
  if (!Stored(saved)) ShowSaveFailure(ctx, saved);
  PressEnter(io);
}

}  // namespace veldc::door
