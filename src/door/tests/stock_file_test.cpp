/*
 * Checks how a seven-character ID is found in a stock file and redeemed. FindAvailableId runs on
 * one open file and yields a byte offset or -1. CheckChitId runs on temporary ACTIVE10.DAT,
 * ACTIVE25.DAT and USED.ID files and is judged by the value it returns, the problems it lists and
 * the exact bytes left behind. A redemption changes two files, the stock record and USED.ID, so
 * several tests make one of them fail or keep it busy and then compare both. The last test lets
 * two processes compete for the same IDs.
 */
#include "door/stock_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>

#include "door_files.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "test_support.h"
#include "together.h"

namespace veldc::door {
namespace {

using testing::StockLines;
using veldc::testing::ReadFile;
using veldc::testing::TempDir;
using veldc::testing::WriteFile;

struct FindCase {
  const char* name;
  std::string contents;
  int64_t expected;  // offset of the matching line, -1 for none
};

class FindAvailableIdTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindAvailableIdTest, MatchesOnlyAWholeSevenCharacterLine) {
  TempDir dir;
  const std::string path = dir / "ACTIVE10.DAT";
  WriteFile(path, GetParam().contents);
  platform::File f;
  ASSERT_EQ(f.Open(path, {platform::Access::kRead, platform::Share::kDenyNone}), 0);
  // Neither an offset nor the -1 for no match, so a call that leaves the result unset fails the
  // comparison.
  int64_t offset = -2;
  EXPECT_EQ(FindAvailableId(f, "1234567", &offset), 0);
  EXPECT_EQ(offset, GetParam().expected);
}

// A match needs exactly seven characters and a line feed; the carriage return between them is
// optional. Later gives 18 because two records of 7 + 2 bytes stand in front, LfOnly gives 8
// because its first line takes 7 + 1. In CrOnly the lone carriage return ends no line, so the ID
// is just the start of a longer one.
INSTANTIATE_TEST_SUITE_P(
    Lines, FindAvailableIdTest,
    ::testing::Values(
        FindCase{"First", "1234567\r\n7654321\r\n", 0},
        FindCase{"Later", "7654321\r\n *USED*\r\n1234567\r\n", 18},
        FindCase{"LfOnly", "7654321\n1234567\n", 8}, FindCase{"Empty", "", -1},
        FindCase{"Used", " *USED*\r\n", -1}, FindCase{"Longer", "12345678\r\n1234567X\r\n", -1},
        FindCase{"LongerWithBlank", "1234567 \r\n", -1}, FindCase{"Shorter", "123456\r\n", -1},
        FindCase{"InsideALine", "x1234567\r\n", -1},
        FindCase{"NoLineEnd", "7654321\r\n1234567", -1},
        FindCase{"CrOnly", "1234567\r7654321\r\n", -1},
        // A malformed line does not throw the search off the following lines.
        FindCase{"AfterAMalformedLine", "12345\r\n1234567\r\n", 7},
        FindCase{"AfterALongLine", std::string(100000, '9') + "\r\n1234567\r\n", 100002}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(FindAvailableIdTest, FindsARecordAcrossTheReadBlocks) {
  TempDir dir;
  const std::string path = dir / "ACTIVE10.DAT";
  // 64 KiB is not a multiple of 9: records straddle the block boundaries.
  std::vector<std::string> ids;
  for (int i = 0; i < 20000; ++i) ids.push_back(std::to_string(2000000 + i));
  WriteFile(path, StockLines(ids));
  platform::File f;
  ASSERT_EQ(f.Open(path, {platform::Access::kRead, platform::Share::kDenyNone}), 0);
  // Record 7281 starts at 7281 * 9 = 65529, so the boundary at 65536 falls between its digits and
  // its line end. Record 7282 is the first to start in the second block, and 14563 starts at
  // 131067 and is cut after five digits at 131072.
  for (int i : {0, 7281, 7282, 14563, 19999}) {
    int64_t offset = -2;
    EXPECT_EQ(FindAvailableId(f, ids[static_cast<size_t>(i)], &offset), 0);
    EXPECT_EQ(offset, int64_t{i} * 9) << ids[static_cast<size_t>(i)];
  }
}

class CheckChitIdTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Only the paths are set here: no file exists until a test writes it or the check creates it.
  StockFiles files{dir / "ACTIVE10.DAT", dir / "ACTIVE25.DAT", dir / "USED.ID"};
  FileOpener opener{RetryPolicy{nullptr, 200, 1}};
};

TEST_F(CheckChitIdTest, MarksTheIdUsedInPlaceAndRecordsIt) {
  WriteFile(files.active10, StockLines({"1111111", "2222222", "3333333"}));
  WriteFile(files.active25, StockLines({"4444444"}));
  EXPECT_EQ(CheckChitId(opener, files, "2222222").value, 10);
  EXPECT_EQ(CheckChitId(opener, files, "4444444").value, 25);
  // The mark is seven characters long like an ID, so the record keeps its 9 bytes and the records
  // after it keep their offsets.
  EXPECT_EQ(ReadFile(files.active10), "1111111\r\n *USED*\r\n3333333\r\n");
  EXPECT_EQ(ReadFile(files.active25), " *USED*\r\n");
  EXPECT_EQ(ReadFile(files.usedIds), "2222222\r\n4444444\r\n");
}

TEST_F(CheckChitIdTest, AnIdCountsOnceOnly) {
  WriteFile(files.active10, StockLines({"1111111"}));
  WriteFile(files.active25, "");
  EXPECT_EQ(CheckChitId(opener, files, "1111111").value, 10);
  IdCheck second = CheckChitId(opener, files, "1111111");
  EXPECT_EQ(second.value, 0);
  // The first call overwrote the only copy in the stock, so the ID is now simply unknown, which is
  // not a problem to report.
  EXPECT_TRUE(second.problems.empty());
  EXPECT_EQ(ReadFile(files.usedIds), "1111111\r\n");
}

TEST_F(CheckChitIdTest, AnUnknownIdChangesNothing) {
  const std::string stock = StockLines({"1111111", "12345678", "123456"});
  WriteFile(files.active10, stock);
  WriteFile(files.active25, stock);
  EXPECT_EQ(CheckChitId(opener, files, "1234567").value, 0);
  EXPECT_EQ(ReadFile(files.active10), stock);
  EXPECT_EQ(ReadFile(files.active25), stock);
  EXPECT_EQ(ReadFile(files.usedIds), "");
}

TEST_F(CheckChitIdTest, WithoutUsedIdNothingIsRedeemed) {
  WriteFile(files.active10, StockLines({"1111111"}));
  files.usedIds = dir / "MISSING/USED.ID";
  IdCheck check = CheckChitId(opener, files, "1111111");
  EXPECT_EQ(check.value, 0);
  // ACTIVE25.DAT is missing too, yet only USED.ID is reported: once an ID is found but cannot be
  // recorded, the check ends without turning to the other stock file.
  ASSERT_EQ(check.problems.size(), 1u);
  EXPECT_NE(check.problems[0].find("USED.ID"), std::string::npos) << check.problems[0];
  EXPECT_NE(check.problems[0].find("path not found"), std::string::npos) << check.problems[0];
  EXPECT_EQ(ReadFile(files.active10), "1111111\r\n");
}

TEST_F(CheckChitIdTest, AnIdThatUsedIdCannotTakeStaysAvailable) {
  WriteFile(files.active10, StockLines({"2222222", "1111111"}));
  WriteFile(files.usedIds, "9999999\r\n");
  // A second process that may write no byte past offset 9: the first stock record can
  // be marked in place, but USED.ID (9 bytes already) cannot take the ID.
  int rc = veldc::testing::RunInChild([&] {
    // A write past the size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write returns an error that the check can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      9, 9
    };
    // The limit holds for the whole process, which is why it is set in a child: here it would also
    // stop the writes of later tests.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
    IdCheck check = CheckChitId(opener, files, "2222222");
    if (check.problems.size() != 1) return 101;
    if (check.problems[0].find("USED.ID: cannot be written, ID not redeemed") == std::string::npos)
      return 102;
    return check.value;
  });
  // A failed expectation in the child would not reach this process, so the child answers with a
  // code: 100 to 102 for a failed set-up or a wrong list of problems, otherwise the value
  // credited, which must be 0.
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(ReadFile(files.active10), StockLines({"2222222", "1111111"}));
  EXPECT_EQ(ReadFile(files.usedIds), "9999999\r\n");
  EXPECT_EQ(CheckChitId(opener, files, "2222222").value, 10);  // still there to redeem
}

TEST_F(CheckChitIdTest, AMissingTenDollarFileDoesNotStopTheOther) {
  WriteFile(files.active25, StockLines({"4444444"}));
  IdCheck check = CheckChitId(opener, files, "4444444");
  EXPECT_EQ(check.value, 25);
  ASSERT_EQ(check.problems.size(), 1u);
  EXPECT_NE(check.problems[0].find("ACTIVE10.DAT"), std::string::npos);
}

TEST_F(CheckChitIdTest, AStockFileHeldElsewhereIsWaitedForThenReported) {
  WriteFile(files.active10, StockLines({"1111111"}));
  WriteFile(files.active25, StockLines({"4444444"}));
  platform::File holder;
  ASSERT_EQ(holder.Open(files.active10, {platform::Access::kRead, platform::Share::kDenyAll}), 0);
  IdCheck check = CheckChitId(opener, files, "1111111");
  EXPECT_EQ(check.value, 0);
  ASSERT_EQ(check.problems.size(), 1u);
  EXPECT_NE(check.problems[0].find("access denied"), std::string::npos);
  holder.Close();
  EXPECT_EQ(CheckChitId(opener, files, "1111111").value, 10);
}

// A stock file the host refuses is reported at once with its reason, and the other
// stock file still serves.
TEST_F(CheckChitIdTest, AStockFileTheHostRefusesIsReportedAtOnce) {
  std::filesystem::create_directory(files.active10);
  WriteFile(files.active25, StockLines({"4444444"}));
  // A far larger limit than the fixture's, so that an open retried in vain would show in the
  // elapsed time.
  FileOpener patient{RetryPolicy{nullptr, 60000, 1}};
  auto start = std::chrono::steady_clock::now();
  IdCheck check = CheckChitId(patient, files, "4444444");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(check.value, 25);
  ASSERT_EQ(check.problems.size(), 1u);
  EXPECT_EQ(check.problems[0], files.active10 + ": cannot be opened (is a directory)");
}

// A stock that holds one ID twice (in both files, or twice in one) credits it once:
// the first copy's redemption is in USED.ID.
TEST_F(CheckChitIdTest, AnIdStandingTwiceInTheStockIsCreditedOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> tens, twentyFives;
    // ACTIVE10.DAT is searched first, so an ID that stands in both files is worth 10.
    int firstValue;
  } cases[] = {
      {"in both files", {"4444444"}, {"4444444"}, 10},
      {"twice in one file", {"1111111", "4444444", "4444444"}, {}, 10},
      {"twice in the $25 file", {}, {"4444444", "4444444"}, 25},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    WriteFile(files.active10, StockLines(k.tens));
    WriteFile(files.active25, StockLines(k.twentyFives));
    // The files outlive a case: with the ID still in USED.ID from the case before, the first call
    // would credit nothing.
    std::filesystem::remove(files.usedIds);
    EXPECT_EQ(CheckChitId(opener, files, "4444444").value, k.firstValue);
    // The first call marked one copy only, so this call finds the other and needs USED.ID to turn
    // it down. Unlike an ID that is gone from the stock, this is reported.
    IdCheck second = CheckChitId(opener, files, "4444444");
    EXPECT_EQ(second.value, 0);
    ASSERT_EQ(second.problems.size(), 1u);
    EXPECT_NE(second.problems[0].find("4444444 again, already redeemed (USED.ID)"),
              std::string::npos)
        << second.problems[0];
    EXPECT_EQ(ReadFile(files.usedIds), "4444444\r\n");
  }
}

// A USED.ID whose last line lacks its end (a writer killed mid-line, an editor) must
// not swallow the next ID: it goes on a line of its own, where the importer finds it.
TEST_F(CheckChitIdTest, ARedeemedIdStartsALineOfItsOwnInUsedId) {
  // Only the missing part of the line end is added before the new ID: nothing after a line feed, a
  // line feed after a lone carriage return, and both after the fragment 11111, which itself stays
  // as it is.
  struct Case {
    std::string before, after;
  } cases[] = {
      {"", "2222222\r\n"},
      {"1111111\r\n", "1111111\r\n2222222\r\n"},
      {"1111111\n", "1111111\n2222222\r\n"},
      {"1111111\r", "1111111\r\n2222222\r\n"},
      {"11111", "11111\r\n2222222\r\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.before));
    WriteFile(files.active10, StockLines({"2222222"}));
    WriteFile(files.active25, "");
    WriteFile(files.usedIds, k.before);
    EXPECT_EQ(CheckChitId(opener, files, "2222222").value, 10);
    EXPECT_EQ(ReadFile(files.usedIds), k.after);
  }
}

TEST_F(CheckChitIdTest, NoOtherOpenGetsTheStockFileWhileAnIdIsChecked) {
  WriteFile(files.active10, StockLines({"1111111"}));
  WriteFile(files.active25, "");
  // USED.ID is busy, so the check waits while it holds the stock file; meanwhile
  // another node cannot even read the stock file.
  platform::File usedHolder;
  ASSERT_EQ(usedHolder.Open(files.usedIds, {platform::Access::kReadWrite, platform::Share::kDenyAll,
                                            platform::Create::kIfMissing}),
            0);
  std::vector<int> otherNode;
  FileOpener waiting{
      RetryPolicy{[&] {
                    platform::File other;
                    otherNode.push_back(other.Open(
                        files.active10, {platform::Access::kRead, platform::Share::kDenyNone}));
                    // This hook runs each time the check has to wait for USED.ID. The third run
                    // lets the file go, so the next try succeeds and exactly three refusals are
                    // collected.
                    if (otherNode.size() == 3) usedHolder.Close();
                  },
                  20000, 0}};
  EXPECT_EQ(CheckChitId(waiting, files, "1111111").value, 10);
  EXPECT_EQ(otherNode, (std::vector<int>(3, platform::kDosAccessDenied)));
}

TEST_F(CheckChitIdTest, TwoNodesRedeemingTheSameIdsCreditEachOnce) {
  std::vector<std::string> tens, twentyFives;
  for (int i = 0; i < 25; ++i) {
    tens.push_back(std::to_string(1000000 + i));
    twentyFives.push_back(std::to_string(2000000 + i));
  }
  WriteFile(files.active10, StockLines(tens));
  WriteFile(files.active25, StockLines(twentyFives));
  std::vector<std::string> all = tens;
  all.insert(all.end(), twentyFives.begin(), twentyFives.end());

  // Patient enough that a file held by the other node is only waited for; a reported problem makes
  // the child return 1.
  FileOpener patient{RetryPolicy{nullptr, 20000, 0}};
  std::vector<int> statuses = testing::RunTogether(dir.str(), 2, [&](int node) {
    // The children share no memory with the test, so each leaves its credits in a file of its own,
    // which is closed when the body returns and read after both have ended.
    std::ofstream credited(dir / ("credited." + std::to_string(node)));
    for (const std::string& id : all) {
      IdCheck check = CheckChitId(patient, files, id);
      if (!check.problems.empty()) return 1;
      if (check.value > 0) credited << id << ' ' << check.value << '\n';
    }
    return 0;
  });
  EXPECT_EQ(statuses, (std::vector<int>{0, 0}));

  std::map<std::string, int> credits;
  int sum = 0;
  for (int node = 0; node < 2; ++node) {
    std::ifstream in(dir / ("credited." + std::to_string(node)));
    std::string id;
    int value = 0;
    while (in >> id >> value) {
      ++credits[id];
      sum += value;
    }
  }
  // How the IDs are split between the nodes depends on timing. Fixed are one credit for each of
  // the 50 IDs, 250 + 625 = 875 in all, and 50 * 9 = 450 bytes in USED.ID.
  EXPECT_EQ(credits.size(), all.size());
  for (const auto& [id, times] : credits) EXPECT_EQ(times, 1) << id;
  EXPECT_EQ(sum, 25 * 10 + 25 * 25);
  EXPECT_EQ(ReadFile(files.usedIds).size(), all.size() * 9);
  EXPECT_EQ(ReadFile(files.active10), StockLines(std::vector<std::string>(25, " *USED*")));
}

}  // namespace
}  // namespace veldc::door
