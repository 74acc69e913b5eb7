// veldchit started by a BBS that hands it the caller's telnet socket to inherit and
// names its handle in DOOR32.SYS (the launcher in launcher/), with a caller on the
// other end of a loopback connection.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../veldchit_fixture.h"
#include "door/kit/kit.h"
#include "platform/file.h"
#include "shared/ledger_file.h"
#include "win32/socket_caller.h"

#undef ReplaceFile  // windows.h's, not the platform layer's

namespace veldc::door {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using shared::LedgerKind;
using testing::AccountNamed;
using testing::Caller;
using testing::kPatience;
using testing::ReadAccounts;
using testing::StockLines;
using testing::VeldchitTest;
using veldc::testing::ProcessResult;
using veldc::testing::ReadFile;
using veldc::testing::SocketCaller;
using veldc::testing::WriteFile;

// The door directory and the node are reached through P: and Q:, letters that are no
// drive of the host (as in the two-door test).
class Door32CallTest : public VeldchitTest {
 protected:
  void SetUp() override {
    VeldchitTest::SetUp();
    setup = shared::NewSetupRecord("P:");
    setup.SysopName = "Pieter Smit";
    setup.SwapDir = "";
    WriteSetup();
  }

  // With its drive: the launcher runs in another directory, maybe on another drive.
  static std::string Veldchit() {
    return std::filesystem::absolute(veldc::testing::BinPath("veldchit")).string();
  }

  // Starts the door through the launcher and calls it; the drop files of Call() stay
  // what the door reads the caller from and writes back.
  void Dial() {
    launcher_ = std::thread([this] {
      veldc::testing::ProcessOptions options = Options();
      options.setEnv.erase("VELDC_DRIVE_C");
      options.setEnv.erase("VELDC_DRIVE_D");
      options.setEnv["VELDC_DRIVE_P"] = dir / "door";
      options.setEnv["VELDC_DRIVE_Q"] = dir.str();
      options.timeout = 120s;
      result_ =
          veldc::testing::RunProcess({std::string(VELDC_TEST_DIR) + "/veldc_bbs_launcher.exe",
                                      dir / "PORT", Node(1), Veldchit(), "-DP:\\", "-SQ:\\NODE1"},
                                     "", options);
    });
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    std::string port;
    while ((port = ReadFile(dir / "PORT")).empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(50ms);
    ASSERT_FALSE(port.empty()) << "the launcher does not listen";
    ASSERT_TRUE(caller.Connect(static_cast<uint16_t>(std::stoi(port))));
  }
  // The door's exit status as the launcher passes it on.
  int HangUpAndWait() {
    caller.Close();
    if (launcher_.joinable()) launcher_.join();
    return result_.exitStatus;
  }
  void TearDown() override {
    caller.Close();
    if (launcher_.joinable()) launcher_.join();
  }

  // The caller's side of the dialogue: each prompt awaited, then its answer typed.
  // On a failure the call is ended, so that the message holds what the door said.
  bool Play(const std::vector<std::pair<std::string, std::string>>& script) {
    for (const auto& [prompt, answer] : script) {
      if (!caller.WaitFor(prompt, kPatience)) {
        const std::string seen = caller.received();
        HangUpAndWait();
        ADD_FAILURE() << "no \"" << prompt << "\" in: " << seen << "\n" << Output() << Log();
        return false;
      }
      caller.Send(answer);
    }
    return true;
  }

  std::string Output() const { return result_.output + result_.errors; }

  SocketCaller caller;

 private:
  std::thread launcher_;
  ProcessResult result_;
};

const std::string kEnterKey("\r\0", 2);  // a telnet client's Enter

TEST_F(Door32CallTest, ACallerRedeemsAndBuysOverTheInheritedSocket) {
  Caller jane;
  jane.subscriptionDate = "12-31-79";  // later than today in every part: 2079
  Call(1, jane);
  Dial();
  caller.Send("\xff\xfd\x00"s);  // DO BINARY, as telnet clients ask
  ASSERT_TRUE(Play({{"Please Select", "E"},
                    {"CHIT ID #", "1000002" + kEnterKey},
                    {"CHIT ID #", "2500001" + kEnterKey},
                    {"CHIT ID #", kEnterKey},
                    {"to continue.", kEnterKey},
                    {"Please Select", "P"},
                    {"Select > ", "A"},
                    {"to continue.", kEnterKey},
                    {"Please Select", "Q"}}));
  ASSERT_TRUE(caller.WaitForEnd(kPatience)) << "the call was not ended";
  EXPECT_EQ(HangUpAndWait(), 0) << Output() << Log();

  // The door spoke telnet on the line, and showed the redemption.
  EXPECT_NE(caller.received().find("\xff\xfb\x00"s), std::string::npos);  // WILL BINARY
  EXPECT_NE(caller.received().find("1000002        ****            YES      $10.00     $ 10.00"),
            std::string::npos)
      << caller.received();
  EXPECT_EQ(ReadFile(Door("ACTIVE10.DAT")), StockLines({"1000001", " *USED*", "1000003"}));
  EXPECT_EQ(ReadFile(Door("ACTIVE25.DAT")), StockLines({" *USED*", "2500002"}));
  EXPECT_EQ(ReadFile(Door("USED.ID")), "1000002\r\n2500001\r\n");
  const auto accounts = ReadAccounts(Door("VELDCHIT.USR"));
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].name, "Jane Sample");
  EXPECT_EQ(accounts[0].balance, 15);
  EXPECT_EQ(accounts[0].total, 35);

  shared::LedgerContents ledger;
  std::string error;
  ASSERT_TRUE(
      shared::ReadLedger(shared::PlainLedgerOpener(), Door("VELDCHIT.LED"), &ledger, &error))
      << error;
  EXPECT_TRUE(ledger.problems.empty());
  const struct {
    LedgerKind kind;
    int32_t amount, balance;
    const char* reference;
  } expected[] = {{LedgerKind::kRedeem, 10, 10, "1000002"},
                  {LedgerKind::kRedeem, 25, 35, "2500001"},
                  {LedgerKind::kPurchase, -20, 15, "Level 50 for a year"}};
  ASSERT_EQ(ledger.entries.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ledger.entries[i].entry.kind, expected[i].kind);
    EXPECT_EQ(ledger.entries[i].entry.amount, expected[i].amount);
    EXPECT_EQ(ledger.entries[i].entry.balanceAfter, expected[i].balance);
    EXPECT_EQ(ledger.entries[i].entry.reference, expected[i].reference);
  }

  const Caller after = testing::ReadExitInfo(Node(1) + "/EXITINFO.BBS");
  EXPECT_EQ(after.security, 50);
  EXPECT_EQ(after.flags, (std::array<uint8_t, 4>{0x81, 0x00, 0x00, 0x80}));
  EXPECT_EQ(after.group, 3);
  EXPECT_EQ(after.netmailCredit, 110);
  EXPECT_EQ(after.subscriptionDate, "12-31-80");
  EXPECT_EQ(Output(), "");  // nothing went to the BBS's console
}

TEST_F(Door32CallTest, ACallerWhoHangsUpLeavesTheCreditSaved) {
  Call(1, {});
  Dial();
  ASSERT_TRUE(Play({{"Please Select", "E"},
                    {"CHIT ID #01: ", "2500002" + kEnterKey + kEnterKey},
                    {"to continue.", ""}}));
  EXPECT_EQ(HangUpAndWait(), kit::kCarrierLostErrorlevel) << Output() << Log();
  EXPECT_EQ(ReadAccounts(Door("VELDCHIT.USR"))[0].balance, 25);
  EXPECT_EQ(ReadFile(Door("USED.ID")), "2500002\r\n");
  const std::string log = Log();
  EXPECT_NE(log.find("Carrier lost, exiting door"), std::string::npos) << log;
  EXPECT_NE(log.find("Jane Sample Exited the door with $25.00 in account"), std::string::npos)
      << log;
}

}  // namespace
}  // namespace veldc::door
