// The demo's installation as `make demo` writes it, called by a scripted caller over a
// drop file: redeem, buy, ask for a refund; the lister then shows what was posted.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "drop_files.h"
#include "test_support.h"

namespace veldc::door {
namespace {

namespace fs = std::filesystem;
using veldc::testing::BinPath;
using veldc::testing::Conversation;
using veldc::testing::ProcessOptions;
using veldc::testing::ProcessResult;
using veldc::testing::RunProcess;

// The limit for each single wait, not for the whole conversation.
constexpr auto kPatience = std::chrono::seconds(30);

class DemoInstallationTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so a missing program is named at once
  // instead of showing up as a wait that runs out.
  void SetUp() override {
    for (const char* program : {"vdcdemo", "veldchit", "vdcimprt", "vdcread"})
      ASSERT_TRUE(fs::exists(BinPath(program))) << program << " is not built";
  }

  std::string DoorDir() const { return dir / "door"; }

  ProcessResult Demo(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {BinPath("vdcdemo")};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, "");
  }

  // As run-demo.sh runs the door, with the poster on PATH, but over a drop file.
  ProcessOptions DoorOptions() const {
    ProcessOptions options;
    // Drive C: is the door's directory and D: the temporary one, so D:\NODE1 in the door's
    // arguments leads to node1 below it, though the case differs. The directory of vdcimprt comes
    // first on PATH, so the door finds the poster that was built with it.
    options.setEnv = {
        {"VELDC_DRIVE_C", DoorDir()},
        {"VELDC_DRIVE_D", dir.str()},
        {"PATH", fs::path(BinPath("vdcimprt")).parent_path().string() + ":/usr/bin:/bin"},
        {"LC_ALL", "C"}};
    // A value set where the tests run must not reach the door.
    options.unsetEnv = {"VELDC"};
    options.workingDirectory = dir.str();
    return options;
  }

  // Points the lister at the message base inside the door's directory, where the poster puts the
  // door's messages.
  ProcessResult Read(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {BinPath("vdcread"), "-AH001" + DoorDir() + "/MSGBASE/"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, "");
  }

  veldc::testing::TempDir dir;
};

TEST_F(DemoInstallationTest, ACallerRedeemsBuysAndAsksForARefund) {
  ASSERT_EQ(Demo({DoorDir()}).exitStatus, 0);
  fs::create_directories(dir / "node1");
  testing::Caller jane;
  testing::WriteDorinfo(dir / "node1/DORINFO1.DEF", jane);
  testing::WriteExitInfo(dir / "node1/EXITINFO.BBS", jane);

  Conversation c({BinPath("veldchit"), "-DC:\\", "-SD:\\NODE1"}, DoorOptions());
  // The first screen lists the IDs to try.
  ASSERT_TRUE(c.WaitFor("2500019", kPatience)) << c.output();
  ASSERT_TRUE(c.WaitFor("to continue.", kPatience)) << c.output();
  c.Send("\r");
  ASSERT_TRUE(c.WaitFor("Please Select", kPatience)) << c.output();
  c.Send("E");
  // The two IDs are worth $25 and $10, which makes a balance of $35. The empty entry ends the
  // asking.
  for (const char* id : {"2500019", "1000017", ""}) {
    ASSERT_TRUE(c.WaitFor("CHIT ID #", kPatience)) << c.output();
    c.Send(std::string(id) + "\r");
  }
  ASSERT_TRUE(c.WaitFor("to continue.", kPatience)) << c.output();
  c.Send("\r");
  ASSERT_TRUE(c.WaitFor("Please Select", kPatience)) << c.output();
  c.Send("P");
  ASSERT_TRUE(c.WaitFor("Select > ", kPatience)) << c.output();
  c.Send("A");  // level 30 for $10
  ASSERT_TRUE(c.WaitFor("to continue.", kPatience)) << c.output();
  c.Send("\r");
  ASSERT_TRUE(c.WaitFor("Please Select", kPatience)) << c.output();
  c.Send("Q");
  // $35 less $10 for the level leaves $25, and the surcharge of $5 brings the refund to $20.00.
  ASSERT_TRUE(c.WaitFor("$20.00  ($5 Sur-Charge)", kPatience)) << c.output();
  ASSERT_TRUE(c.WaitFor("Your choice? > ", kPatience)) << c.output();
  c.Send("B");
  for (const char* answer : {"Jane Sample", "1 Dock Road", "Flat 2", "Harbourtown 1234"}) {
    ASSERT_TRUE(c.WaitFor("> ", kPatience)) << c.output();
    c.Send(std::string(answer) + "\r");
  }
  // The messages are read only after the door has ended, when all its posting is done.
  ASSERT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();

  ProcessResult list = Read({});
  ASSERT_EQ(list.exitStatus, 0) << list.errors;
  const std::string& out = list.output;
  // The positions are compared further down: the two notices of the purchase, to the sysop and
  // then to the caller, must come before the refund request.
  const size_t sysop = out.find("Sysop           Demo Sysop      Access Upgraded");
  const size_t caller = out.find("Sysop           Jane Sample     Your Access");
  const size_t refund = out.find("Sysop           Demo Sysop      Refund Requested");
  ASSERT_NE(sysop, std::string::npos) << out;
  ASSERT_NE(caller, std::string::npos) << out;
  ASSERT_NE(refund, std::string::npos) << out;
  EXPECT_LT(sysop, caller);
  EXPECT_LT(caller, refund);
  // The newline in front keeps a count such as 13 from matching.
  EXPECT_NE(out.find("\n3 messages\n"), std::string::npos) << out;

  ProcessResult messages = Read({"--all"});
  ASSERT_EQ(messages.exitStatus, 0) << messages.errors;
  for (const char* piece :
       {" User Jane Sample now has following access privilages", "      Security Level: 30",
        " Jane Sample: ", "User Jane Sample request to have his/her remind amount refund",
        "Check to: Jane Sample", "  Amount: $20.00"})
    EXPECT_NE(messages.output.find(piece), std::string::npos) << piece << messages.output;

  // The refund empties the balance, but the credited total stays at 25 + 10 = $35.00, as neither
  // buying nor a refund lowers it.
  ProcessResult summary = Demo({"-summary", DoorDir()});
  EXPECT_EQ(summary.exitStatus, 0);
  EXPECT_NE(summary.output.find("Jane Sample                         balance $0.00, credited "
                                "$35.00 in all"),
            std::string::npos)
      << summary.output;
}

TEST_F(DemoInstallationTest, NeverWritesIntoADirectoryWithDoorFiles) {
  // Some names are in lower case and one lies in a subdirectory, so the check has to ignore case
  // and look into MSGBASE as well. One such file is enough to refuse the directory.
  for (const char* name :
       {"VDCSETUP.CFG", "veldchit.usr", "active10.dat", "VDC001.LOG", "MSGBASE/msginfo.bbs"}) {
    veldc::testing::TempDir live;
    fs::create_directories(live.path() / "MSGBASE");
    veldc::testing::WriteFile(live / name, "the sysop's own");
    ProcessResult r = Demo({live.str()});
    EXPECT_EQ(r.exitStatus, 1) << name;
    EXPECT_NE(r.errors.find(name), std::string::npos) << r.errors;
    // Counts files at every depth: a count of 1 means that the refusal came before anything was
    // written beside the sysop's file. Directories are not counted, as the test makes MSGBASE
    // itself.
    size_t files = 0;
    for (auto it = fs::recursive_directory_iterator(live.path());
         it != fs::recursive_directory_iterator(); ++it)
      files += it->is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u) << name;
    EXPECT_EQ(veldc::testing::ReadFile(live / name), "the sysop's own");
  }
  // The directory need not be empty: a file that is none of the door's does not stop the demo.
  veldc::testing::TempDir other;
  veldc::testing::WriteFile(other / "README", "not the door's");
  EXPECT_EQ(Demo({other.str()}).exitStatus, 0);
}

}  // namespace
}  // namespace veldc::door
