// The books of refund requests: the cheque and the surcharge kept back are counted
// apart, and a request that was not recorded takes both back.

#include <gtest/gtest.h>

#include "importer/ledger_report.h"
#include "shared/ledger_file.h"
#include "test_support.h"

namespace veldc::importer {
namespace {

// totalAfter is 40 throughout because each case opens with one redeem of 40, and the refund
// entries after it move only the balance.
shared::LedgerEntry Entry(shared::LedgerKind kind, int32_t amount, int32_t balanceAfter,
                          const std::string& reference) {
  shared::LedgerEntry e = shared::StampedLedgerEntry(kind, "Jane Sample", 1);
  e.amount = amount;
  e.balanceAfter = balanceAfter;
  e.totalAfter = 40;
  e.reference = reference;
  return e;
}

TEST(BooksReportTest, RefundsCountTheCheckAndTheSurchargeApart) {
  using shared::LedgerKind;
  // Amounts are whole dollars. In the first case 20 leaves the balance and the reference names a
  // $15.00 check, so 15 counts as refunded and 20 - 15 = 5 as surcharge. The +20 entry of the
  // second case brings both back to 0.
  struct Case {
    const char* what;
    std::vector<shared::LedgerEntry> entries;
    int64_t refunded, surcharge;
  } cases[] = {
      {"a $20 balance paid as a $15 check",
       {Entry(LedgerKind::kRedeem, 40, 40, "1000001"),
        Entry(LedgerKind::kRefundRequest, -20, 20, "check for $15.00")},
       15,
       5},
      {"a request that was not recorded takes both back",
       {Entry(LedgerKind::kRedeem, 40, 40, "1000001"),
        Entry(LedgerKind::kRefundRequest, -20, 20, "check for $15.00"),
        Entry(LedgerKind::kRefundRequest, 20, 40, "request not recorded")},
       0,
       0},
      {"a reference that names no check: all of it refunded",
       {Entry(LedgerKind::kRedeem, 40, 40, "1000001"),
        Entry(LedgerKind::kRefundRequest, -20, 20, "damaged")},
       20,
       0},
  };
  for (const Case& c : cases) {
    // A new directory for each case, so the ledger holds this case's entries and nothing from the
    // one before.
    veldc::testing::TempDir dir;
    ASSERT_TRUE(shared::AppendLedgerEntries(shared::PlainLedgerOpener(),
                                            dir / std::string(shared::kLedgerFileName), c.entries,
                                            nullptr))
        << c.what;
    const BooksReport report = BuildBooksReport(dir.str());
    // All entries carry the same name and must fold into one caller; the assertion also guards the
    // index used below.
    ASSERT_EQ(report.callers.size(), 1u) << c.what;
    EXPECT_EQ(report.callers[0].refunded, c.refunded) << c.what;
    EXPECT_EQ(report.callers[0].surcharge, c.surcharge) << c.what;
    const std::string table = BooksTable(report);
    EXPECT_NE(table.find(" 1 caller"), std::string::npos) << table;
    EXPECT_EQ(table.find(" 1 callers"), std::string::npos) << table;
    // A minus sign directly after the dollar sign would mean that a negative amount reached the
    // table unformatted.
    EXPECT_EQ(table.find("$-"), std::string::npos) << table;
  }
}

}  // namespace
}  // namespace veldc::importer
