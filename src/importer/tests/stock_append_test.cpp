// Appending records to a stock file: each starts a line of its own, and a failed
// write leaves the file as it was.

#include "importer/stock_append.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>

#include "platform/dos_error.h"
#include "platform/file.h"
#include "test_support.h"

namespace veldc::importer {
namespace {

using platform::Access;
using platform::Create;
using platform::File;
using platform::Share;
using veldc::testing::ReadFile;
using veldc::testing::RunInChild;
using veldc::testing::TempDir;
using veldc::testing::WriteFile;

// Read access is needed beside write access because what the tested functions write depends on how
// the file already ends.
constexpr platform::OpenMode kUpdate{Access::kReadWrite, Share::kDenyAll, Create::kIfMissing};

// Only what is missing of a line end is added: "1000001" gets CR LF before the new record,
// "1000001\r" gets just the LF, and a bare LF counts as complete and is not rewritten to CR LF.
TEST(StockAppendTest, RecordsStartOnALineOfTheirOwn) {
  struct Case {
    std::string before;
    std::string after;
  } cases[] = {
      {"", "2000002\r\n"},
      {"1000001\r\n", "1000001\r\n2000002\r\n"},
      {"1000001", "1000001\r\n2000002\r\n"},
      {"1000001\r", "1000001\r\n2000002\r\n"},
      {"1000001\n", "1000001\n2000002\r\n"},
  };
  TempDir dir;
  std::string path = dir / "ACTIVE10.DAT";
  for (const Case& c : cases) {
    WriteFile(path, c.before);
    File stock;
    ASSERT_EQ(stock.Open(path, kUpdate), 0);
    ASSERT_EQ(AppendRecords(stock, "2000002\r\n"), 0);
    stock.Close();
    EXPECT_EQ(ReadFile(path), c.after) << "[" << c.before << "]";
  }
}

// The missing line end is written only together with records, so an empty append must leave the
// seven bytes unchanged.
TEST(StockAppendTest, NothingToAppendLeavesAnOpenLastLineAlone) {
  TempDir dir;
  std::string path = dir / "ACTIVE10.DAT";
  WriteFile(path, "1000001");
  File stock;
  ASSERT_EQ(stock.Open(path, kUpdate), 0);
  EXPECT_EQ(AppendRecords(stock, ""), 0);
  stock.Close();
  EXPECT_EQ(ReadFile(path), "1000001");
}

TEST(StockAppendTest, AFullDiskLeavesNoHalfRecordBehind) {
  TempDir dir;
  std::string path = dir / "ACTIVE10.DAT";
  WriteFile(path, "1000001");
  std::string records;
  // About 900 bytes of records, far more than the 33 that still fit under the limit set below.
  for (int i = 0; i < 100; ++i) records += "20000" + std::to_string(10 + i) + "\r\n";
  // A second process whose files may not grow past 40 bytes: the append fails part way.
  int rc = RunInChild([&] {
    // By default SIGXFSZ kills the process that exceeds the limit; ignored, the write returns an
    // error that AppendRecords can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    // With 7 bytes present and 2 for the line end, 31 remain: three records of 9 bytes and 4 bytes
    // of a fourth, so the limit falls inside a record.
    struct rlimit limit {
      40, 40
    };
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
    File stock;
    if (stock.Open(path, kUpdate) != 0) return 101;
    return AppendRecords(stock, records);
  });
  EXPECT_EQ(rc, platform::kDosDiskFull);
  // The line end put after the old last ID has to be taken back too, not just the records.
  EXPECT_EQ(ReadFile(path), "1000001");
}

// The text after the last line end decides. One to six digits are a record cut short and go;
// exactly seven are a whole ID and get what is missing of CR LF.
TEST(StockAppendTest, ATornLastRecordIsCutBackAndAWholeIdGetsItsLineEnd) {
  struct Case {
    std::string before;
    std::string after;
  } cases[] = {
      {"1000001\r\n2", "1000001\r\n"},
      {"1000001\r\n200000", "1000001\r\n"},
      {"200000", ""},
      {"1000001\r\n2000002", "1000001\r\n2000002\r\n"},
      {"1000001\r\n2000002\r", "1000001\r\n2000002\r\n"},
      {"1000001\r\n", "1000001\r\n"},
      {"", ""},
      // Not the start of a record: a line of someone else's, left alone.
      {"1000001\r\nabc", "1000001\r\nabc"},
      {"1000001\r\n20000021", "1000001\r\n20000021"},
      {"1234567890123", "1234567890123"},
  };
  TempDir dir;
  std::string path = dir / "ACTIVE10.DAT";
  for (const Case& c : cases) {
    WriteFile(path, c.before);
    File stock;
    ASSERT_EQ(stock.Open(path, kUpdate), 0);
    // The result is 0 for lines left alone as well, so it does not tell whether the file was
    // changed.
    EXPECT_EQ(RepairTornRecord(stock), 0);
    stock.Close();
    EXPECT_EQ(ReadFile(path), c.after) << "[" << c.before << "]";
  }
}

}  // namespace
}  // namespace veldc::importer
