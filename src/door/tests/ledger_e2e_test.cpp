// The money ledger as the door writes it, and the books as vdcutil -report reads them.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "door_files.h"
#include "drop_files.h"
#include "shared/ledger_file.h"
#include "together.h"
#include "veldchit_fixture.h"

namespace veldc::door {
namespace {

using shared::LedgerKind;
using testing::AccountNamed;
using testing::kPatience;
using testing::ReadAccounts;
using testing::StockLines;
using veldc::testing::BinPath;
using veldc::testing::Conversation;
using veldc::testing::Exists;
using veldc::testing::ProcessResult;
using veldc::testing::ReadFile;
using veldc::testing::WriteFile;

// Each test lets the real door write its files, then looks at the result from up to three sides:
// the ledger through the shared reader, the accounts in VELDCHIT.USR and the report printed by
// vdcutil. Refunds are switched on with a surcharge of 5, so a caller who leaves with money meets
// the refund offer and the script has to answer it.
class LedgerTest : public testing::VeldchitTest {
 protected:
  void SetUp() override {
    testing::VeldchitTest::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone, so it has to be
    // checked here before the setup is changed and written.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(Exists(BinPath("vdcutil"))) << "vdcutil is not built";
    setup.AllowRefund = 1;
    setup.RefundSurcharge = 5;
    setup.RefundFilePath = "C:\\REFUND.TXT";
    WriteSetup();
  }

  // A failed read is a non-fatal failure, and whatever was read is still returned. Damage found
  // inside the file is a separate matter: it arrives in problems, which the calling test has to
  // check.
  shared::LedgerContents Ledger() {
    shared::LedgerContents contents;
    std::string error;
    EXPECT_TRUE(
        shared::ReadLedger(shared::PlainLedgerOpener(), Door("VELDCHIT.LED"), &contents, &error))
        << error;
    return contents;
  }

  // VELDC is set for this one process and tells the utility which door directory to read. The
  // tests rely on its exit status: 0 when ledger and accounts agree, 3 when they do not.
  ProcessResult Report(bool csv = false) {
    veldc::testing::ProcessOptions options;
    options.setEnv["VELDC"] = Door("");
    std::vector<std::string> argv = {BinPath("vdcutil"), "-report"};
    if (csv) argv.push_back("-csv");
    return veldc::testing::RunProcess(argv, "", options);
  }

  // Each prompt is awaited before its key is sent, so that no earlier screen swallows the key. The
  // ASSERTs leave this helper only; the calling test carries on.
  static void Buy(Conversation& c, char option) {
    ASSERT_TRUE(c.WaitFor("Please Select", kPatience)) << c.output();
    c.Send("P");
    ASSERT_TRUE(c.WaitFor("Select > ", kPatience)) << c.output();
    c.Send(std::string(1, option));
    ASSERT_TRUE(c.WaitFor("to continue.", kPatience)) << c.output();
    c.Send("\r");
  }

  // Q, B at the refund offer, and the cheque details.
  static void LeaveWithACheque(Conversation& c) {
    Quit(c);
    ASSERT_TRUE(c.WaitFor("Your choice? > ", kPatience)) << c.output();
    c.Send("B");
    // One answer serves all the prompts, but their order must be the door's own: a prompt awaited
    // out of turn would run into the timeout.
    for (const char* prompt : {"out to? \n\r  > ", "Line #1 > ", "Line #2 > ", "ZIP-Code > "}) {
      ASSERT_TRUE(c.WaitFor(prompt, kPatience)) << c.output();
      c.Send("Jane Sample\r");
    }
  }

  // One call: the IDs, then leaving with the money kept in the account.
  void RedeemAndKeep(const std::vector<std::string>& ids) {
    Conversation c(Args(1), Options());
    Redeem(c, ids);
    Quit(c);
    ASSERT_TRUE(c.WaitFor("Your choice? > ", kPatience)) << c.output();
    c.Send("A");
    // Waiting for the exit here means the door is done with the account and ledger files before a
    // test reads or rewrites them.
    ASSERT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();
  }
};

TEST_F(LedgerTest, ASessionLeavesItsEntriesInOrderAndTheBooksAgree) {
  Call(1, {});
  {
    Conversation c(Args(1), Options());
    Redeem(c, {"1000001", "2500001"});
    Buy(c, 'A');
    LeaveWithACheque(c);
    ASSERT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();
  }
  // Read after the door has exited, so this is what it wrote back for the BBS, not what the call
  // started with.
  const testing::Caller written = testing::ReadExitInfo(Node(1) + "/EXITINFO.BBS");
  const shared::LedgerContents ledger = Ledger();
  EXPECT_TRUE(ledger.problems.empty());
  struct Expected {
    LedgerKind kind;
    int32_t amount, balance, total;
    const char* reference;
  };
  // Amounts are signed and the balance follows them: 10 + 25 = 35, less 20 leaves 15, and the
  // refund takes all 15. The total counts redeemed money only and stays at 35. The check is for
  // $10.00 because the surcharge of 5 comes out of the 15.
  const Expected expected[] = {
      {LedgerKind::kRedeem, 10, 10, 10, "1000001"},
      {LedgerKind::kRedeem, 25, 35, 35, "2500001"},
      {LedgerKind::kPurchase, -20, 15, 35, "Level 50 for a year"},
      {LedgerKind::kRefundRequest, -15, 0, 35, "check for $10.00"},
  };
  // This must be fatal, since the loop and the look at entry 2 index without a check of their own.
  ASSERT_EQ(ledger.entries.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const shared::LedgerEntry& e = ledger.entries[i].entry;
    EXPECT_EQ(e.kind, expected[i].kind);
    EXPECT_EQ(e.callerName, "Jane Sample");
    EXPECT_EQ(e.node, 1);
    EXPECT_EQ(e.amount, expected[i].amount);
    EXPECT_EQ(e.balanceAfter, expected[i].balance);
    EXPECT_EQ(e.totalAfter, expected[i].total);
    EXPECT_EQ(e.reference, expected[i].reference);
    EXPECT_NE(e.year, 0);
  }
  // The purchase says what the BBS is to hold now: what went into the drop file.
  const shared::LedgerEntry& bought = ledger.entries[2].entry;
  EXPECT_EQ(bought.optionNumber, 1);
  EXPECT_EQ(bought.securityLevel, 50);
  EXPECT_EQ(bought.securityLevel, written.security);
  EXPECT_EQ(bought.group, 3);
  EXPECT_EQ(bought.flags, (std::array<uint8_t, 4>{0x81, 0x00, 0x00, 0x80}));
  EXPECT_EQ(bought.netmailCredit, 110);
  EXPECT_EQ(bought.netmailCredit, written.netmailCredit);
  EXPECT_EQ(bought.expiry, written.subscriptionDate);

  // The log says what went back into the drop file, field by field.
  const std::string log = Log();
  // The new expiry is taken from the drop file because the test has no fixed date for it; the
  // other values are known beforehand.
  for (const std::string& field :
       {std::string("security level 20 -> 50"), std::string("group 1 -> 3"),
        std::string("netmail credit 10 -> 110"), "expiry 01-31-26 -> " + written.subscriptionDate})
    EXPECT_NE(log.find("Wrote back to DORINFO with EXITINFO.BBS (RemoteAccess 2.x form): " + field),
              std::string::npos)
        << field << "\n"
        << log;

  auto accounts = ReadAccounts(Door("VELDCHIT.USR"));
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].balance, 0);
  EXPECT_EQ(accounts[0].total, 35);

  ProcessResult table = Report();
  EXPECT_EQ(table.exitStatus, 0) << table.output << table.errors;
  EXPECT_NE(table.output.find("The books agree: 1 caller, 4 ledger entries."), std::string::npos)
      << table.output;
  // The $15 that left: a $10 check and the $5 surcharge, apart.
  EXPECT_NE(table.output.find("  Jane Sample  (agree)\n      $0.00   $35.00   $35.00   $20.00"
                              "   $10.00     $5.00    $0.00    $0.00\n"),
            std::string::npos)
      << table.output;
  // In stock: what can still be redeemed.
  EXPECT_NE(table.output.find("  $10" + std::string(21, ' ') + "2" + std::string(10, ' ') + "1" +
                              std::string(11, ' ') + "3\n"),
            std::string::npos)
      << table.output;
  ProcessResult csv = Report(true);
  EXPECT_EQ(csv.exitStatus, 0) << csv.output << csv.errors;
  // One $10 ID was redeemed in this call: 2 left and 1 used make 3. In the $25 row, 1 and 1 make
  // 2.
  EXPECT_NE(csv.output.find("stock,10,ACTIVE10.DAT,2,1,3\r\n"), std::string::npos) << csv.output;
  EXPECT_NE(csv.output.find("stock,25,ACTIVE25.DAT,1,1,2\r\n"), std::string::npos) << csv.output;
  // After the name come the account (present, balance 0, total 35), then the ledger's sums: 35
  // redeemed, 20 spent, 10 in checks, 5 in surcharges, 0 by the sysop. That leaves 0, from 4
  // entries, and the books agree.
  EXPECT_NE(csv.output.find("caller,Jane Sample,yes,0,35,35,20,10,5,0,0,4,yes,\r\n"),
            std::string::npos)
      << csv.output;
}

TEST_F(LedgerTest, AnEditedAccountDisagreesUntilTheSysopEntryIsThere) {
  Call(1, {});
  RedeemAndKeep({"1000001"});
  // The account editor sets the balance to $25 and saves.
  testing::WriteAccounts(Door("VELDCHIT.USR"), {AccountNamed("Jane Sample", 25, 10)});

  ProcessResult before = Report();
  // Only the account file was changed, so the ledger still ends at 10 while the account says 25.
  EXPECT_EQ(before.exitStatus, 3) << before.output;
  EXPECT_NE(before.output.find("Disagreement: Jane Sample: ledger balance $10.00, account $25.00"),
            std::string::npos)
      << before.output;
  EXPECT_NE(before.output.find("DISAGREE"), std::string::npos) << before.output;

  std::string error;
  // The numbers are the old balance, the new balance and the total. The difference, 25 - 10 = 15,
  // appears in the report's sysop column and lifts the ledger to the account's 25.
  ASSERT_TRUE(shared::AppendSysopLedgerEntry(shared::PlainLedgerOpener(), Door("VELDCHIT.LED"),
                                             LedgerKind::kSysopEdit, "Jane Sample", 10, 25, 10,
                                             &error))
      << error;
  ProcessResult after = Report(true);
  EXPECT_EQ(after.exitStatus, 0) << after.output;
  EXPECT_NE(after.output.find("caller,Jane Sample,yes,25,10,10,0,0,0,15,25,2,yes,\r\n"),
            std::string::npos)
      << after.output;
  std::vector<shared::NumberedLedgerEntry> entries;
  std::vector<shared::LedgerProblem> problems;
  ASSERT_TRUE(shared::ReadCallerLedger(shared::PlainLedgerOpener(), Door("VELDCHIT.LED"),
                                       "Jane Sample", &entries, &problems, &error))
      << error;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].entry.kind, LedgerKind::kSysopEdit);
  EXPECT_TRUE(problems.empty());

  // Removed by the editor: no account, and a ledger that leaves nothing.
  testing::WriteAccounts(Door("VELDCHIT.USR"), {});
  // Going from 25 to 0 counts as -25. Together with the earlier +15 the sysop column becomes -10,
  // which cancels the 10 redeemed. The caller keeps a row in the report although the account is
  // gone.
  ASSERT_TRUE(shared::AppendSysopLedgerEntry(shared::PlainLedgerOpener(), Door("VELDCHIT.LED"),
                                             LedgerKind::kAccountRemoved, "Jane Sample", 25, 0, 0,
                                             &error))
      << error;
  ProcessResult removed = Report(true);
  EXPECT_EQ(removed.exitStatus, 0) << removed.output;
  EXPECT_NE(removed.output.find("caller,Jane Sample,no,0,0,10,0,0,0,-10,0,3,yes,\r\n"),
            std::string::npos)
      << removed.output;
}

TEST_F(LedgerTest, ACutShortLastEntryIsReportedAndTheRestIsRead) {
  Call(1, {});
  RedeemAndKeep({"1000001", "2500001"});
  std::string bytes = ReadFile(Door("VELDCHIT.LED"));
  // The file ends with the second entry of 128 bytes, so taking off 28 leaves 100 of it and does
  // not touch the first.
  WriteFile(Door("VELDCHIT.LED"), bytes.substr(0, bytes.size() - 28));

  ProcessResult table = Report();
  EXPECT_EQ(table.exitStatus, 3) << table.output;
  EXPECT_NE(table.output.find("Ledger entry 2: cut short: 100 of 128 bytes"), std::string::npos)
      << table.output;
  // The cut entry adds nothing to the sums: the ledger stops at the first redemption's 10, while
  // the account holds both, 35.
  EXPECT_NE(table.output.find("Disagreement: Jane Sample: ledger balance $10.00, account $35.00"),
            std::string::npos)
      << table.output;
  ProcessResult csv = Report(true);
  EXPECT_NE(csv.output.find("ledger,2,cut short: 100 of 128 bytes\r\n"), std::string::npos)
      << csv.output;
  EXPECT_NE(csv.output.find("caller,Jane Sample,yes,35,35,10,0,0,0,0,10,1,no,"), std::string::npos)
      << csv.output;
}

TEST_F(LedgerTest, TwoDoorsAtOnceAppendWholeEntriesOnly) {
  std::vector<std::string> tens, twentyFives;
  // Each caller gets 20 IDs of one value, so the two compete for the shared files and never for
  // the same ID.
  for (int i = 0; i < 20; ++i) {
    tens.push_back(std::to_string(1000100 + i));
    twentyFives.push_back(std::to_string(2500100 + i));
  }
  WriteFile(Door("ACTIVE10.DAT"), StockLines(tens));
  WriteFile(Door("ACTIVE25.DAT"), StockLines(twentyFives));
  // With refunds off, Quit needs no answer to a refund offer, which the runs below do not give.
  setup.AllowRefund = 0;
  WriteSetup();
  Call(1, {"Ann", "North"});
  Call(2, {"Bob", "South"});
  // Ann types the $10 IDs, Bob the $25 ones, ten at a time, at the same moment.
  std::vector<int> statuses = testing::RunTogether(dir.str(), 2, [&](int node) {
    const std::vector<std::string>& ids = node == 0 ? tens : twentyFives;
    Conversation c(Args(node + 1), Options());
    Redeem(c, std::vector<std::string>(ids.begin(), ids.begin() + 10));
    Redeem(c, std::vector<std::string>(ids.begin() + 10, ids.end()));
    Quit(c);
    // A failed check inside a run is turned into status 2, so it shows in statuses even if the
    // door itself would end with 0.
    return ::testing::Test::HasFailure() ? 2 : c.Wait(kPatience);
  });
  EXPECT_EQ(statuses, (std::vector<int>{0, 0}));

  const shared::LedgerContents ledger = Ledger();
  EXPECT_TRUE(ledger.problems.empty());
  EXPECT_EQ(ledger.entryCount, 40);
  for (const char* name : {"Ann North", "Bob South"}) {
    const auto mine = shared::LedgerEntriesOf(ledger, name);
    ASSERT_EQ(mine.size(), 20u) << name;
    const int value = mine[0].entry.amount;
    // Entries of the two callers may be interleaved in the file, so the balance is followed per
    // caller: 10, 20 up to 200 for Ann, 25, 50 up to 500 for Bob. A lost or doubled update would
    // break the series.
    for (size_t i = 0; i < mine.size(); ++i)
      EXPECT_EQ(mine[i].entry.balanceAfter, value * static_cast<int>(i + 1)) << name;
  }
  ProcessResult report = Report();
  EXPECT_EQ(report.exitStatus, 0) << report.output;
}

}  // namespace
}  // namespace veldc::door
