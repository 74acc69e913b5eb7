// The importer merging new lists into a stock file while a door redeems from it:
// both programs run for real, at the same time, on one door directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "door_files.h"
#include "drop_files.h"
#include "shared/setup_record.h"
#include "shared/stock_record.h"
#include "test_support.h"
#include "together.h"

namespace veldc::door {
namespace {

using veldc::testing::BinPath;
using veldc::testing::Conversation;
using veldc::testing::Exists;
using veldc::testing::ProcessOptions;
using veldc::testing::ReadFile;
using veldc::testing::RunProcess;
using veldc::testing::TempDir;
using veldc::testing::WriteFile;

constexpr auto kPatience = std::chrono::seconds(60);
constexpr int kImportRounds = 40;
// Has to stay at 100 or below: rounds start 100 IDs apart (1200000, 1200100 and so on), and
// overlapping rounds would bring fewer new IDs than the final count expects.
constexpr int kNewPerRound = 20;

std::string Id(int n) {
  return std::to_string(n);
}

// The door marks records as used while the importer works on the same file, so a lost update would
// show as a torn record, a doubled ID, or a redeemed ID that is back in stock.
TEST(ImportWhileRedeemingTest, EveryStockRecordStaysWholeAndEveryIdCountsOnce) {
  ASSERT_TRUE(Exists(BinPath("veldchit"))) << "veldchit is not built";
  ASSERT_TRUE(Exists(BinPath("vdcutil"))) << "vdcutil is not built";
  TempDir dir;
  const std::string door = dir / "door";
  std::filesystem::create_directories(door);
  std::filesystem::create_directories(dir / "node1");
  shared::SetupRecord setup = shared::NewSetupRecord("C:");
  setup.SwapDir = "";
  ASSERT_EQ(shared::WriteSetupFile(door + "/VDCSETUP.CFG", setup), 0);
  testing::WriteOptions(door + "/ACCESS.DAT", {testing::Option("Anything", 1000)});
  std::vector<std::string> stock;
  for (int i = 0; i < 100; ++i) stock.push_back(Id(1000100 + i));
  WriteFile(door + "/ACTIVE10.DAT", testing::StockLines(stock));
  WriteFile(door + "/ACTIVE25.DAT", "");
  testing::Caller caller;
  testing::WriteDorinfo(dir / "node1/DORINFO1.DEF", caller);
  testing::WriteExitInfo(dir / "node1/EXITINFO.BBS", caller);

  // The caller redeems the first 30 IDs; meanwhile the sysop imports lists that bring
  // new IDs and, again, IDs the stock file holds or the caller has just redeemed.
  std::vector<int> statuses = testing::RunTogether(dir.str(), 2, [&](int who) {
    // Each side reports by its return value: 10 to 13 tell which wait of the door's caller ran
    // out, 20 that an import failed.
    if (who == 0) {
      ProcessOptions options;
      options.setEnv = {{"VELDC_DRIVE_C", door}, {"VELDC_DRIVE_D", dir.str()}, {"LC_ALL", "C"}};
      // The door gets its directory from the arguments; a VELDC inherited from the surrounding
      // environment must not interfere.
      options.unsetEnv = {"VELDC"};
      options.workingDirectory = dir.str();
      Conversation c({BinPath("veldchit"), "-DC:\\", "-SD:\\NODE1"}, options);
      for (int batch = 0; batch < 3; ++batch) {
        if (!c.WaitFor("Please Select", kPatience)) return 10;
        c.Send("E");
        // Ten IDs fill one visit to the prompt, after which the door asks to continue. Batch 2
        // with k = 9 gives the last ID, 1000129.
        for (int k = 0; k < 10; ++k) {
          if (!c.WaitFor("CHIT ID #", kPatience)) return 11;
          c.Send(Id(1000100 + batch * 10 + k) + "\r");
        }
        if (!c.WaitFor("to continue.", kPatience)) return 12;
        c.Send("\r");
      }
      if (!c.WaitFor("Please Select", kPatience)) return 13;
      c.Send("Q");
      return c.Wait(kPatience);
    }
    ProcessOptions options;
    options.setEnv = {{"VELDC", door}, {"LC_ALL", "C"}};
    for (int round = 0; round < kImportRounds; ++round) {
      std::string list;
      for (int k = 0; k < kNewPerRound; ++k) list += Id(1200000 + round * 100 + k) + "\r\n";
      // Ten old IDs, 1000100 to 1000136 in steps of 4. The eight up to 1000128 are redeemed during
      // the test and must not come back; 1000132 and 1000136 stay in stock and must not be
      // doubled.
      for (int k = 0; k < 40; k += 4) list += Id(1000100 + k) + "\r\n";
      WriteFile(door + "/CHIT10.TXT", list);
      if (RunProcess({BinPath("vdcutil")}, "", options).exitStatus != 0) return 20;
    }
    return 0;
  });
  ASSERT_EQ(statuses, (std::vector<int>{0, 0}));

  const std::string file = ReadFile(door + "/ACTIVE10.DAT");
  // A size that is no multiple of the record size would mean a partly written record.
  ASSERT_EQ(file.size() % shared::StockRecord::kSize, 0u);
  std::map<std::string, int> seen;
  int used = 0;
  for (size_t at = 0; at < file.size(); at += shared::StockRecord::kSize) {
    std::string id = file.substr(at, 7);
    ASSERT_EQ(file.substr(at + 7, 2), "\r\n") << "record at " << at;
    if (id == shared::kUsedMark) {
      // A redeemed ID leaves its record in place under the used mark, so the marks add up to the
      // 30 redemptions.
      ++used;
      continue;
    }
    ASSERT_TRUE(shared::IsChitId(id)) << "record at " << at << ": " << id;
    ++seen[id];
  }
  EXPECT_EQ(used, 30);
  for (const auto& [id, times] : seen) EXPECT_EQ(times, 1) << id;
  // The 70 never redeemed, and every new ID once.
  EXPECT_EQ(seen.size(), 70u + kImportRounds * kNewPerRound);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(seen.count(Id(1000100 + i)), 0u) << i;
  // A set, so that the 30 expected below are 30 different IDs.
  std::set<std::string> usedIds;
  const std::string usedFile = ReadFile(door + "/USED.ID");
  for (size_t at = 0; at + 7 <= usedFile.size(); at = usedFile.find('\n', at) + 1)
    usedIds.insert(usedFile.substr(at, 7));
  EXPECT_EQ(usedIds.size(), 30u);
  auto accounts = testing::ReadAccounts(door + "/VELDCHIT.USR");
  ASSERT_EQ(accounts.size(), 1u);
  // 30 chits of $10 each, none lost and none credited twice.
  EXPECT_EQ(accounts[0].balance, 300);
}

}  // namespace
}  // namespace veldc::door
