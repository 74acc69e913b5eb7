#include "importer/ledger_report.h"

#include <gtest/gtest.h>

#include "shared/account_record.h"
#include "shared/caller_text.h"
#include "shared/ledger_file.h"
#include "test_support.h"

namespace veldc::importer {
namespace {

using veldc::testing::TempDir;
using veldc::testing::WriteFile;

CallerBooks Caller(const std::string& name, int32_t balance) {
  CallerBooks c;
  c.name = name;
  c.hasAccount = true;
  c.balance = balance;
  return c;
}

// A name a caller chose opens as text in a spreadsheet, never as a formula; the
// numbers the report writes itself stay numbers, a refund's minus sign and all.
TEST(BooksCsvTest, EveryTextCellIsSafeInASpreadsheet) {
  struct Case {
    std::string name;
    std::string cell;
  } cases[] = {
      {"=HYPERLINK(\"http://x.example/\",\"Click\")",
       "\"'=HYPERLINK(\"\"http://x.example/\"\",\"\"Click\"\")\""},
      {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
      {"@SUM(1+1)", "'@SUM(1+1)"},
      {"-2+3", "'-2+3"},
      {"\tTAB", "'?TAB"},
      {"\rCR", "'?CR"},
      {"Eve\x1b[2J\a", "Eve?[2J?"},
      {"Smit, Pieter", "\"Smit, Pieter\""},
      {"J\x81rgen", "J\x81rgen"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cell);
    BooksReport report;
    report.stock.push_back({10, k.name, true, 3, 1, 2});
    report.callers.push_back(Caller(k.name, -15));
    const std::string csv = BooksCsv(report);
    // In stock 2 (available), redeemed 1, 3 in the file.
    EXPECT_NE(csv.find("stock,10," + k.cell + ",2,1,3\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("caller," + k.cell + ",yes,-15,0,"), std::string::npos) << csv;
  }
}

TEST(BooksTableTest, NoControlCharacterReachesTheTerminal) {
  BooksReport report;
  report.stock.push_back({10, "ACTIVE10.DAT\x1b[8m", false, 0, 0, 0});
  CallerBooks eve = Caller("Eve\x1b]0;owned\a", 5);
  eve.agrees = false;
  eve.why = "ledger balance $0.00\r\x1b[2J";
  report.callers.push_back(eve);
  report.errors.push_back("VELDCHIT.USR\x1b[2J cannot be read");
  const std::string table = BooksTable(report);
  for (char c : table) {
    if (c == '\n') continue;
    EXPECT_FALSE(shared::IsControlCharacter(c)) << static_cast<int>(c);
  }
  EXPECT_NE(table.find("  Eve?]0;owned?  (DISAGREE)\n"), std::string::npos) << table;
}

// The door finds an account stored with control characters in its name under the
// name's one form and books new entries under it: the report counts them together.
TEST(BooksReportTest, ARecordStoredWithControlCharactersIsBookedUnderTheNamesOneForm) {
  TempDir dir;
  shared::AccountRecord old;
  old.name = "Eve\r\x01X";
  old.balance = 10;
  old.total = 10;
  auto image = old.Encode();
  WriteFile(dir / "VELDCHIT.USR", std::string(image.begin(), image.end()));
  shared::LedgerEntry credit = shared::StampedLedgerEntry(shared::LedgerKind::kRedeem, "EveX", 1);
  credit.amount = 10;
  credit.balanceAfter = 10;
  credit.totalAfter = 10;
  std::string error;
  ASSERT_TRUE(shared::AppendLedgerEntries(
      shared::PlainLedgerOpener(), dir / std::string(shared::kLedgerFileName), {credit}, &error))
      << error;

  BooksReport report = BuildBooksReport(dir.str());
  ASSERT_EQ(report.callers.size(), 1u);
  EXPECT_EQ(report.callers[0].name, "EveX");
  EXPECT_TRUE(report.callers[0].agrees) << report.callers[0].why;
  EXPECT_EQ(report.callers[0].credited, 10);
}

// Each line of a stock file counts by what it holds, whatever its line end: an ID, the
// used mark (also with more behind it), or nothing a door would take.
TEST(BooksReportTest, StockLinesCountByWhatTheyHold) {
  TempDir dir;
  WriteFile(dir / "ACTIVE10.DAT",
            "1000001\r\n *USED*\r\n1000002\n *USED* and more\r\n123\r456\r\n12345678\r\n\r\n"
            "1000003\r\n *USED*\n1000004\r");
  BooksReport report = BuildBooksReport(dir.str());
  ASSERT_EQ(report.stock.size(), 2u);
  const StockCount& s = report.stock[0];
  EXPECT_TRUE(s.exists);
  EXPECT_EQ(s.available, 4);
  EXPECT_EQ(s.redeemed, 3);
  EXPECT_EQ(s.inStock, 7);
  EXPECT_FALSE(report.stock[1].exists);
}

}  // namespace
}  // namespace veldc::importer
