// veldchit with the sysop's own programs: VELDC_POSTER in place of vdcimprt and
// VELDC_ON_UPGRADE after each purchase, both recording programs here, called from a
// DOOR.SYS that carries the caller's BBS user number.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "door_fixture.h"
#include "veldchit_fixture.h"

namespace veldc::door {
namespace {

using testing::AccountNamed;
using testing::kPatience;
using testing::VeldchitTest;
using veldc::testing::Conversation;
using veldc::testing::Exists;
using veldc::testing::ProcessOptions;
using veldc::testing::ReadFile;
using veldc::testing::WriteFile;

// Each records its arguments and the caller from its environment, one line per run.
constexpr const char* kRecorder =
    "#!/bin/sh\n"
    "{ printf '%s' \"$(basename \"$0\")\"; for a in \"$@\"; do printf ' [%s]' \"$a\"; done\n"
    "  printf ' user=[%s] name=[%s] node=[%s] drop=[%s] sysop=[%s]\\n' \"$VELDC_USER_NUMBER\" \\\n"
    "    \"$VELDC_USER_NAME\" \"$VELDC_NODE\" \"$VELDC_DROP_FILE\" \"${VELDC_TO_SYSOP-unset}\"\n"
    "} >> \"$RECORD_DIR/runs\"\n";

// Tests of the door with outside programs: SetUp writes one script for each behaviour, With picks
// a poster and an upgrade program through the environment, and BuyAndLeave plays one purchase on
// node 3. The checks then compare three traces: the lines the scripts appended to "runs", the text
// files left behind and the door's log.
class BbsProgramsDoorTest : public VeldchitTest {
 protected:
  void SetUp() override {
    VeldchitTest::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be asked for again
    // here before anything is written.
    if (IsSkipped()) return;
    // The account holds $30, enough for the first option, which takes $20.
    testing::WriteAccounts(Door("VELDCHIT.USR"), {AccountNamed("Jane Sample", 30, 30)});
    std::filesystem::create_directories(Node(3));
    WriteFile(Node(3) + "/DOOR.SYS", DoorSys());
    // The copy is named after VELDC_TO_SYSOP, so the sysop's text becomes "text.1" and the
    // caller's, where the variable is unset, "text.". Removing the original is part of a
    // successful post, and a test checks that it is gone.
    Program("post", "cp \"$1\" \"$RECORD_DIR/text.$VELDC_TO_SYSOP\" && rm -f \"$1\"\n");
    // Leaves the text where it is and reports failure, so the door has something to keep for later
    // posting.
    Program("failing-post", "exit 1\n");
    Program("upgrade", "");
    Program("failing-upgrade", "exit 3\n");
    // Sleeps longer than both the door's 30 seconds and the 90 seconds the test waits, so the test
    // can pass only if the door ends the program itself.
    Program("hanging-upgrade", "sleep 120\n");
  }

  // A 52-line DOOR.SYS of node 3: Jane Sample, level 20, user number 37.
  static std::string DoorSys() {
    const char* lines[] = {"COM1:",       "38400",       "8",           "3",       "38400",
                           "Y",           "N",           "Y",           "Y",       "Jane Sample",
                           "Dunedin, NZ", "03 555-0142", "03 555-0199", "",        "20",
                           "212",         "05/14/95",    "2700",        "45",      "NG",
                           "24",          "N",           "1",           "1",       "01/31/26",
                           "37",          "Z",           "12",          "140",     "0",
                           "8192",        "04/22/68",    "C:\\BBS",     "C:\\BBS", "Pieter",
                           "Jinx",        "03:00",       "Y",           "N",       "Y",
                           "7",           "0",           "05/10/95",    "20:15",   "19:02",
                           "20",          "0",           "1450",        "9870",    "Regular caller",
                           "31",          "118"};
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
  }

  // Writes an executable script into the test directory. The recorder comes before the body, so a
  // run is on record even if the body then fails or hangs, and the script's own file name is the
  // first word of its line.
  void Program(const std::string& name, const std::string& body) {
    const std::string path = dir / name;
    WriteFile(path, std::string(kRecorder) + body);
    chmod(path.c_str(), 0755);
  }

  // The door's environment passes on to the programs it starts, which is how the scripts learn
  // RECORD_DIR. Both programs are given by full path, so PATH serves only the tools inside the
  // scripts.
  ProcessOptions With(const std::string& poster, const std::string& upgrade) const {
    ProcessOptions options = Options();
    // The recording programs run the system's tools; the poster is the sysop's own.
    options.setEnv["PATH"] = "/usr/bin:/bin";
    options.setEnv["RECORD_DIR"] = dir.str();
    options.setEnv["VELDC_POSTER"] = dir / poster;
    options.setEnv["VELDC_ON_UPGRADE"] = dir / upgrade;
    return options;
  }

  // Buys the first option on node 3 and leaves; the log.
  std::string BuyAndLeave(const ProcessOptions& options,
                          std::chrono::seconds patience = kPatience) {
    // The checks in this helper are EXPECT and not ASSERT because ASSERT returns without a value
    // and does not compile in a function that returns a string.
    Conversation c(Args(3), options);
    EXPECT_TRUE(c.WaitFor("Please Select", kPatience)) << c.output();
    c.Send("P");
    EXPECT_TRUE(c.WaitFor("Select > ", kPatience)) << c.output();
    c.Send("A");
    // Only this wait takes the patience argument; the others keep kPatience. The test with the
    // hanging program passes 90 seconds, since the door sits out its 30-second limit before the
    // call goes on.
    EXPECT_TRUE(c.WaitFor("to continue.", patience)) << c.output();
    c.Send("\r");
    Quit(c);
    // The door must end with 0 whatever the outside programs returned: their failures belong in
    // the log and not in the door's exit status.
    EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();
    return Log(3);
  }

  // The scripts append, so the lines stand in the order in which the programs ran.
  std::string Runs() const { return ReadFile(dir / "runs"); }
  std::string Host(const std::string& name) const { return dir / name; }

  // Takes the eight characters of a date such as 12-31-80 from the door's log, or nothing if the
  // line is missing. The test can then compare the upgrade program's argument with the logged date
  // without working out the date itself.
  std::string Expiry(const std::string& log) const {
    const std::string mark = "Updating User's Sub date to ";
    size_t at = log.find(mark);
    return at == std::string::npos ? "" : log.substr(at + mark.size(), 8);
  }
};

// The whole record is compared as one string, so an extra run, a missing run or a changed order
// fails as surely as a wrong argument.
TEST_F(BbsProgramsDoorTest, APurchasePostsTwiceAndTellsTheUpgradeProgramOnce) {
  const std::string log = BuyAndLeave(With("post", "upgrade"));
  // The part of the record that comes from the environment. It is the same for all three runs;
  // only VELDC_TO_SYSOP differs, being 1 for the sysop's post and unset for the other two.
  const std::string caller =
      " user=[37] name=[Jane Sample] node=[3] drop=[" + Node(3) + "/DOOR.SYS]";
  // The text file carries the node number as a three-digit extension, so node 3 uses VELDCHIT.003.
  // Both posts are given this same path, one after the other.
  const std::string text = Door("VELDCHIT.003");
  // The upgrade program right after the purchase is stored, then the two posts.
  EXPECT_EQ(Runs(), "upgrade [37] [Jane Sample] [20] [50] [" + Expiry(log) +
                        "] [X------X] [--------] [--------] [-------X] [100] [3] [1] [Level 50 "
                        "for a year]" +
                        caller + " sysop=[unset]\npost [" + text +
                        "] [-TPieter_Smit] [-AH000] [-SAccess_Upgraded]" + caller +
                        " sysop=[1]\npost [" + text + "] [-TJane_Sample] [-AH000] [-SYour_Access]" +
                        caller + " sysop=[unset]\n")
      << log;
  EXPECT_NE(ReadFile(dir / "text.1").find("User Jane Sample now has"), std::string::npos);
  EXPECT_NE(ReadFile(dir / "text.").find("Jane Sample: "), std::string::npos);
  EXPECT_FALSE(Exists(text));
  EXPECT_FALSE(Exists(Door("UNPOSTED.001")));
  EXPECT_NE(log.find(Host("post") + " " + text + " -TJane_Sample -AH000 -SYour_Access: Successful"),
            std::string::npos)
      << log;
  EXPECT_NE(
      log.find("Upgrade program " + Host("upgrade") + " for option 1 ended with exit status 0"),
      std::string::npos)
      << log;
  EXPECT_NE(log.find("Wrote back to DOOR.SYS (long): security level 20 -> 50"), std::string::npos)
      << log;
}

// Each text that could not be posted is kept under its own number: the sysop's notice is
// UNPOSTED.001 and the caller's UNPOSTED.002.
TEST_F(BbsProgramsDoorTest, FailingProgramsKeepTheTextsAndLeaveTheUpgradeToTheSysop) {
  const std::string log = BuyAndLeave(With("failing-post", "failing-upgrade"));
  EXPECT_NE(ReadFile(Door("UNPOSTED.001")).find("User Jane Sample now has"), std::string::npos);
  EXPECT_NE(ReadFile(Door("UNPOSTED.002")).find("Jane Sample: "), std::string::npos);
  EXPECT_NE(log.find(Host("failing-post") + " " + Door("VELDCHIT.003") +
                     " -TPieter_Smit -AH000 -SAccess_Upgraded: Failed (exit status 1)"),
            std::string::npos)
      << log;
  // The log offers a command the sysop can run as it stands: the environment as assignments, the
  // name quoted because of its space, and the kept UNPOSTED.001 in place of the VELDCHIT.003 that
  // the failed run was given.
  EXPECT_NE(log.find("Post it with: VELDC_USER_NUMBER=37 VELDC_USER_NAME='Jane Sample' "
                     "VELDC_NODE=3 VELDC_DROP_FILE=" +
                     Node(3) + "/DOOR.SYS VELDC_TO_SYSOP=1 " + Host("failing-post") + " " +
                     Door("UNPOSTED.001") + " -TPieter_Smit -AH000 -SAccess_Upgraded"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Upgrade program " + Host("failing-upgrade") +
                     " for option 1 ended with exit status 3"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Apply it with: VELDC_USER_NUMBER=37"), std::string::npos) << log;
  // A failed upgrade program does not stop the write to DOOR.SYS. The level is therefore listed as
  // written back, while the group, which the log says is not in this drop file, is listed apart as
  // a change from 0 to 3.
  EXPECT_NE(log.find("Apply by hand (the upgrade program failed; written back to DOOR.SYS "
                     "(long)): security level 20 -> 50"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Apply by hand (the upgrade program failed; not in DOOR.SYS (long)): group "
                     "0 -> 3"),
            std::string::npos)
      << log;
}

// The one slow test: the door's limit is the 30 seconds it promises.
TEST_F(BbsProgramsDoorTest, AHangingUpgradeProgramIsEndedAfterThirtySecondsAndTheCallGoesOn) {
  const auto start = std::chrono::steady_clock::now();
  const std::string log = BuyAndLeave(With("post", "hanging-upgrade"), std::chrono::seconds(90));
  const auto took = std::chrono::steady_clock::now() - start;
  // Shows that the door did not give up early. The upper bound is the 90 seconds of patience
  // passed to BuyAndLeave.
  EXPECT_GE(took, std::chrono::seconds(30));
  EXPECT_NE(log.find("Upgrade program " + Host("hanging-upgrade") +
                     " for option 1 still ran after 30 seconds and was ended"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Apply by hand (the upgrade program failed; written back to DOOR.SYS "
                     "(long)): security level 20 -> 50"),
            std::string::npos)
      << log;
  // The caller's message was posted after it.
  EXPECT_NE(log.find("-TJane_Sample -AH000 -SYour_Access: Successful"), std::string::npos) << log;
}

// Uses node 1 with a DORINFO1.DEF alone, so the name comes from that file and not from the
// DOOR.SYS that SetUp wrote for node 3. No purchase is needed, because the warning is logged on a
// plain visit.
TEST_F(BbsProgramsDoorTest, ADorinfoNameOfOneWordTwiceIsWarnedOf) {
  testing::WriteAccounts(Door("VELDCHIT.USR"), {AccountNamed("Joe Joe", 0, 0)});
  std::filesystem::create_directories(Node(1));
  testing::WriteDorinfo(Node(1) + "/DORINFO1.DEF", {"Joe", "Joe"});
  Conversation c(Args(1), Options());
  Quit(c);
  EXPECT_EQ(c.Wait(kPatience), 0) << c.output() << c.errors();
  EXPECT_NE(Log(1).find("Warning: the DORINFO drop file names the caller \"Joe Joe\""),
            std::string::npos)
      << Log(1);
}

}  // namespace
}  // namespace veldc::door
