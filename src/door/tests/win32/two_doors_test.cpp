// Two doors on Windows, on two nodes of one door directory, redeeming from one stock.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <thread>

#include "../veldchit_fixture.h"

namespace veldc::door {
namespace {

using testing::Caller;
using testing::kPatience;
using testing::ReadAccounts;
using testing::StockLines;
using testing::VeldchitTest;
using veldc::testing::Conversation;
using veldc::testing::ReadFile;
using veldc::testing::WriteFile;

// On Windows the host's own paths carry drive letters too: the door directory and the
// nodes are reached through letters that are no drive of the host, P: and Q:, so that
// no host path is ever taken for a mapped one.
class TwoDoorsTest : public VeldchitTest {
 protected:
  void SetUp() override {
    VeldchitTest::SetUp();
    setup = shared::NewSetupRecord("P:");
    setup.SysopName = "Pieter Smit";
    setup.SwapDir = "";
    WriteSetup();
  }
  std::vector<std::string> NodeArgs(int node) const {
    return {veldc::testing::BinPath("veldchit"), "-DP:\\", "-SQ:\\NODE" + std::to_string(node)};
  }
  veldc::testing::ProcessOptions NodeOptions() const {
    veldc::testing::ProcessOptions options = Options();
    options.setEnv.erase("VELDC_DRIVE_C");
    options.setEnv.erase("VELDC_DRIVE_D");
    options.setEnv["VELDC_DRIVE_P"] = dir / "door";
    options.setEnv["VELDC_DRIVE_Q"] = dir.str();
    return options;
  }
};

TEST_F(TwoDoorsTest, TwoDoorsAtOnceRedeemingTheSameIdsCreditEachOnce) {
  std::vector<std::string> ids;
  for (int i = 0; i < 20; ++i) ids.push_back(std::to_string((i % 2 ? 2500000 : 1000000) + 100 + i));
  std::vector<std::string> tens, twentyFives;
  for (const std::string& id : ids) (id[0] == '1' ? tens : twentyFives).push_back(id);
  WriteFile(Door("ACTIVE10.DAT"), StockLines(tens));
  WriteFile(Door("ACTIVE25.DAT"), StockLines(twentyFives));
  Call(1, Caller{"Ann", "North"});
  Call(2, Caller{"Bob", "South"});

  // Both doors type the same IDs, ten at a time, at the same moment.
  int statuses[2] = {-2, -2};
  std::string outputs[2];
  auto run = [&](int node) {
    Conversation c(NodeArgs(node + 1), NodeOptions());
    for (size_t at = 0; at < ids.size(); at += 10)
      Redeem(c, std::vector<std::string>(ids.begin() + static_cast<long>(at),
                                         ids.begin() + static_cast<long>(at + 10)));
    Quit(c);
    statuses[node] = c.Wait(kPatience);
    outputs[node] = c.output() + c.errors();
  };
  std::thread first(run, 0), second(run, 1);
  first.join();
  second.join();
  EXPECT_EQ(statuses[0], 0) << outputs[0];
  EXPECT_EQ(statuses[1], 0) << outputs[1];

  int32_t sum = 0;
  for (const auto& a : ReadAccounts(Door("VELDCHIT.USR"))) sum += a.balance;
  EXPECT_EQ(sum, 10 * 10 + 10 * 25);
  std::map<std::string, int> valid;
  const std::string logs = ReadFile(Door("VDC001.LOG")) + ReadFile(Door("VDC002.LOG"));
  std::regex line("\\[ Valid ID \\] (\\d{7}) ");
  for (auto it = std::sregex_iterator(logs.begin(), logs.end(), line); it != std::sregex_iterator();
       ++it)
    ++valid[(*it)[1]];
  EXPECT_EQ(valid.size(), ids.size()) << logs;
  for (const auto& [id, times] : valid) EXPECT_EQ(times, 1) << id;
  EXPECT_EQ(ReadFile(Door("USED.ID")).size(), ids.size() * 9);
}

}  // namespace
}  // namespace veldc::door
