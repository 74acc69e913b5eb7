// Two doors on Windows, on two nodes of one door directory, redeeming from one stock.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <thread>

#include "../veldchit_fixture.h"
#include "shared/ledger_file.h"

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

// The lines of a file of IDs (USED.ID, a stock file), without their line ends.
std::vector<std::string> IdLines(const std::string& path) {
  std::vector<std::string> lines;
  std::string bytes = ReadFile(path);
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

int32_t ValueOf(const std::string& id) {
  return id[0] == '1' ? 10 : 25;
}

TEST_F(TwoDoorsTest, TwoDoorsAtOnceRedeemingTheSameIdsCreditEachOnce) {
  // Twelve IDs both callers type in one order, and four of each caller's own among them
  // at different places, so that the doors meet on some IDs at once and on others late.
  std::vector<std::string> shared, own[2];
  for (int i = 0; i < 12; ++i)
    shared.push_back(std::to_string((i % 2 ? 2500000 : 1000000) + 100 + i));
  for (int node = 0; node < 2; ++node)
    for (int i = 0; i < 4; ++i)
      own[node].push_back(std::to_string((i % 2 ? 2500000 : 1000000) + 200 + 10 * node + i));
  std::vector<std::string> all = shared;
  all.insert(all.end(), own[0].begin(), own[0].end());
  all.insert(all.end(), own[1].begin(), own[1].end());
  std::vector<std::string> tens, twentyFives;
  for (const std::string& id : all) (ValueOf(id) == 10 ? tens : twentyFives).push_back(id);
  WriteFile(Door("ACTIVE10.DAT"), StockLines(tens));
  WriteFile(Door("ACTIVE25.DAT"), StockLines(twentyFives));
  const std::string names[2] = {"Ann North", "Bob South"};
  Call(1, Caller{"Ann", "North"});
  Call(2, Caller{"Bob", "South"});

  // Both doors start at the same moment and type ten IDs at a time.
  int statuses[2] = {-2, -2};
  std::string outputs[2];
  auto run = [&](int node) {
    std::vector<std::string> typed = shared;
    typed.insert(typed.begin() + (node == 0 ? 3 : 9), own[node].begin(), own[node].end());
    Conversation c(NodeArgs(node + 1), NodeOptions());
    for (size_t at = 0; at < typed.size(); at += 10)
      Redeem(c, std::vector<std::string>(
                    typed.begin() + static_cast<long>(at),
                    typed.begin() + static_cast<long>(std::min(at + 10, typed.size()))));
    Quit(c);
    statuses[node] = c.Wait(kPatience);
    outputs[node] = c.output() + c.errors();
  };
  std::thread first(run, 0), second(run, 1);
  first.join();
  second.join();
  EXPECT_EQ(statuses[0], 0) << outputs[0];
  EXPECT_EQ(statuses[1], 0) << outputs[1];

  // The ledger credits every ID once, each caller's own to that caller, and each
  // account holds what its entries add up to.
  shared::LedgerContents ledger;
  std::string error;
  ASSERT_TRUE(
      shared::ReadLedger(shared::PlainLedgerOpener(), Door("VELDCHIT.LED"), &ledger, &error))
      << error;
  EXPECT_TRUE(ledger.problems.empty());
  std::map<std::string, std::string> creditedTo;
  std::map<std::string, int32_t> ledgerSums;
  for (const auto& n : ledger.entries) {
    if (n.entry.kind != shared::LedgerKind::kRedeem) continue;
    EXPECT_TRUE(creditedTo.emplace(n.entry.reference, n.entry.callerName).second)
        << n.entry.reference << " credited twice";
    EXPECT_EQ(n.entry.amount, ValueOf(n.entry.reference)) << n.entry.reference;
    ledgerSums[n.entry.callerName] += n.entry.amount;
  }
  EXPECT_EQ(creditedTo.size(), all.size());
  for (const std::string& id : all) EXPECT_TRUE(creditedTo.count(id)) << id << " lost";
  for (int node = 0; node < 2; ++node)
    for (const std::string& id : own[node]) EXPECT_EQ(creditedTo[id], names[node]) << id;
  int32_t sum = 0, total = 0;
  for (const std::string& id : all) total += ValueOf(id);
  const auto accounts = ReadAccounts(Door("VELDCHIT.USR"));
  EXPECT_EQ(accounts.size(), 2u);
  for (const auto& a : accounts) {
    EXPECT_EQ(a.balance, ledgerSums[a.name]) << a.name;
    sum += a.balance;
  }
  EXPECT_EQ(sum, total);

  // Each ID is in USED.ID once and no longer in a stock file; the logs name each valid once.
  std::vector<std::string> used = IdLines(Door("USED.ID"));
  std::sort(used.begin(), used.end());
  std::vector<std::string> expected = all;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(used, expected);
  for (const char* stock : {"ACTIVE10.DAT", "ACTIVE25.DAT"})
    for (const std::string& left : IdLines(Door(stock)))
      EXPECT_FALSE(std::binary_search(expected.begin(), expected.end(), left))
          << left << " still in " << stock;
  std::map<std::string, int> valid;
  const std::string logs = ReadFile(Door("VDC001.LOG")) + ReadFile(Door("VDC002.LOG"));
  std::regex line("\\[ Valid ID \\] (\\d{7}) ");
  for (auto it = std::sregex_iterator(logs.begin(), logs.end(), line); it != std::sregex_iterator();
       ++it)
    ++valid[(*it)[1]];
  EXPECT_EQ(valid.size(), all.size()) << logs;
  for (const auto& [id, times] : valid) EXPECT_EQ(times, 1) << id;
}

}  // namespace
}  // namespace veldc::door
