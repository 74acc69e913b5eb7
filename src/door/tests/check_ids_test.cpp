// Redeeming a caller's IDs together gives what redeeming them one after the other
// gives: the same values, the same files afterwards.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/stock_file.h"
#include "door_files.h"
#include "test_support.h"

namespace veldc::door {
namespace {

using testing::StockLines;
using veldc::testing::ReadFile;
using veldc::testing::TempDir;
using veldc::testing::WriteFile;

// The two stock files before the run and the IDs in the order the caller enters them.
struct Case {
  const char* name;
  std::vector<std::string> active10, active25, entered;
};

// Holds the files' full contents, so a mark in the wrong record or another order in USED.ID counts
// as a difference, not just a wrong value.
struct Outcome {
  std::vector<int> values;
  std::string active10, active25, used;
};

// Writes the stock anew in its own directory, so that both ways of redeeming start from the same
// files.
Outcome Redeem(const Case& c, bool together) {
  TempDir dir;
  StockFiles files{dir / "ACTIVE10.DAT", dir / "ACTIVE25.DAT", dir / "USED.ID"};
  WriteFile(files.active10, StockLines(c.active10));
  WriteFile(files.active25, StockLines(c.active25));
  FileOpener opener{RetryPolicy{nullptr, 0, 0}};
  Outcome out;
  if (together) {
    // An ID is worth 0, 10 or 25, so a -1 that is left over reveals an ID that was never reported.
    out.values.assign(c.entered.size(), -1);
    CheckChitIds(opener, files, c.entered, nullptr,
                 [&](size_t i, const IdCheck& check) { out.values[i] = check.value; });
  } else {
    for (const std::string& id : c.entered)
      out.values.push_back(CheckChitId(opener, files, id).value);
  }
  out.active10 = ReadFile(files.active10);
  out.active25 = ReadFile(files.active25);
  out.used = ReadFile(files.usedIds);
  return out;
}

// The expected values are not spelled out; redeeming singly sets them. An ID in both files typed
// three times gives 10, 0, 0, since USED.ID holds it after the first. The $25 IDs are entered in
// reverse, so the order of the file cannot pass for the order entered.
TEST(CheckChitIdsTest, GivesWhatOneAfterTheOtherGives) {
  const Case cases[] = {
      {"none valid", {"1000001"}, {"2500001"}, {"9999999", "8888888"}},
      {"both files", {"1000001", "1000002"}, {"2500001"}, {"2500001", "1000002", "1000001"}},
      {"typed twice", {"1000001"}, {}, {"1000001", "1000001"}},
      {"in both files, typed three times",
       {"1234567"},
       {"1234567"},
       {"1234567", "1234567", "1234567"}},
      {"twice in one file", {"1234567", "1000001", "1234567"}, {}, {"1234567", "1234567"}},
      {"ten $25 IDs",
       {"1000001"},
       {"2500000", "2500001", "2500002", "2500003", "2500004", "2500005", "2500006", "2500007",
        "2500008", "2500009"},
       {"2500009", "2500008", "2500007", "2500006", "2500005", "2500004", "2500003", "2500002",
        "2500001", "2500000"}},
  };
  for (const Case& c : cases) {
    Outcome one = Redeem(c, false);
    Outcome all = Redeem(c, true);
    EXPECT_EQ(all.values, one.values) << c.name;
    EXPECT_EQ(all.active10, one.active10) << c.name;
    EXPECT_EQ(all.active25, one.active25) << c.name;
    EXPECT_EQ(all.used, one.used) << c.name;
  }
}

TEST(CheckChitIdsTest, AMissingTenDollarFileStillLetsTwentyFiveDollarIdsThrough) {
  TempDir dir;
  StockFiles files{dir / "ACTIVE10.DAT", dir / "ACTIVE25.DAT", dir / "USED.ID"};
  WriteFile(files.active25, StockLines({"2500001"}));
  FileOpener opener{RetryPolicy{nullptr, 0, 0}};
  // A default IdCheck already has the value 0, so for the second ID it is the count of problems
  // that proves it was reported.
  std::vector<IdCheck> checks(2);
  CheckChitIds(opener, files, {"2500001", "1000001"}, nullptr,
               [&](size_t i, const IdCheck& check) { checks[i] = check; });
  EXPECT_EQ(checks[0].value, 25);
  EXPECT_EQ(checks[1].value, 0);
  EXPECT_EQ(checks[1].problems.size(), 1u);  // the $10 file, for the ID not in the $25 one
  EXPECT_EQ(ReadFile(files.usedIds), "2500001\r\n");
}

}  // namespace
}  // namespace veldc::door
