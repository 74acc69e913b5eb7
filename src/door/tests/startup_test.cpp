/*
 * Runs the whole door through Door::Run against a fake kit and a temporary door directory, and
 * checks how a visit starts and ends: errorlevel, screen, log, account file and the settings
 * handed to the kit. Install writes a usable setup and option file; tests then damage or replace
 * one part. Run sets BeforeExitHook once it has got far enough, and since the fake kit does not
 * call that hook itself, tests call it to play the end of the call. Run also changes the current
 * directory of the process, so loops go back to the start directory between cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "door/door.h"
#include "door_files.h"
#include "fake_door_io.h"
#include "platform/environment.h"
#include "platform/path.h"
#include "test_support.h"

namespace veldc::door {
namespace {

using testing::AccountNamed;
using testing::Option;
using testing::ReadAccounts;
using veldc::testing::Exists;
using veldc::testing::ReadFile;
using veldc::testing::TempDir;
using veldc::testing::WriteFile;

// Door::Run makes the door directory current; every test returns to where it was.
class StartupTest : public ::testing::Test {
 protected:
  // VELDC is cleared so that a value set on the machine cannot choose the door directory. Node 3
  // is what later appears in log names such as VDC003.LOG.
  StartupTest() : startDir_(platform::CurrentDirectory()) {
    platform::UnsetEnv("VELDC");
    control.CallerName = "Jane Sample";
    control.Baud = 38400;
    control.AnsiCapable = true;
    control.NodeNumber = 3;
  }
  // The body runs before the members are destroyed, so the process has left the temporary
  // directory by the time dir goes away.
  ~StartupTest() override {
    platform::ChangeDirectory(startDir_);
    platform::UnsetEnv("VELDC");
  }

  // A failed ASSERT in here ends only this helper, not the test that called it.
  void Install(uint16_t messageBaseType = shared::kBaseHudson) {
    shared::SetupRecord setup = shared::NewSetupRecord(dir.str());
    setup.LogFileName = "VDC%.LOG";
    setup.MessageBaseType = messageBaseType;
    ASSERT_EQ(shared::WriteSetupFile(dir / "VDCSETUP.CFG", setup), 0);
    testing::WriteOptions(dir / "ACCESS.DAT", {Option("Level 20", 10)});
  }

  ExitRequest Run(std::vector<std::string> args) { return door.Run(args); }

  std::string startDir_;
  TempDir dir;
  testing::FakeDoorIo io;
  kit::KitControl control;
  // Built from io and control, so it has to be declared after them: members are constructed in
  // this order and destroyed in reverse.
  Door door{io, control};
};

TEST_F(StartupTest, AFirstVisitOpensTheAccountAndQuitsWithZero) {
  Install();
  io.Type({"q"});
  ExitRequest exit = Run({"-D" + dir.str()});
  EXPECT_EQ(exit.errorlevel, 0);
  EXPECT_FALSE(exit.hangUp);

  EXPECT_EQ(io.starts, 1);
  EXPECT_FALSE(control.ShowBanner);
  EXPECT_EQ(control.ProgramName, "VELDCHIT 1.20");
  EXPECT_EQ(control.ConfigFileName, "VELDCHIT.CFG");
  EXPECT_TRUE(control.UsePersonalities);
  EXPECT_TRUE(control.UseLog);
  EXPECT_EQ(control.LogPath, "VDC003.LOG");
  EXPECT_TRUE(io.logOpened);
  // Without -S, drop files are looked for where the door was started, not in the door directory
  // that Run has since made current.
  EXPECT_EQ(control.DropPath, startDir_);
  EXPECT_EQ(io.personality, "Default");
  EXPECT_EQ(io.log,
            (std::vector<std::string>{"Jane Sample Entered the door with $0.00 in account"}));
  auto records = ReadAccounts(dir / "VELDCHIT.USR");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "Jane Sample");

  // The kit runs the leaving routine when it ends the door.
  ASSERT_TRUE(control.BeforeExitHook);
  // The new balance exists only in memory until the hook runs; finding 12 in the file afterwards
  // shows that the leaving routine saves the account.
  door.context().account.record.balance = 12;
  control.BeforeExitHook();
  EXPECT_EQ(io.log.back(), "Jane Sample Exited the door with $12.00 in account");
  EXPECT_EQ(ReadAccounts(dir / "VELDCHIT.USR")[0].balance, 12);
}

TEST_F(StartupTest, GHangsUpForARemoteCaller) {
  Install();
  // Both g and q end with errorlevel 0, so hangUp is what tells them apart.
  io.Type({"g"});
  ExitRequest exit = Run({"-D" + dir.str()});
  EXPECT_EQ(exit.errorlevel, 0);
  EXPECT_TRUE(exit.hangUp);
}

TEST_F(StartupTest, WithoutSetupTheDoorEndsWithThirteen) {
  io.Type({"\r"});
  ExitRequest exit = Run({"-D" + dir.str()});
  EXPECT_EQ(exit.errorlevel, 13);
  EXPECT_EQ(io.starts, 1);
  // The configured name is in the setup that could not be read, so the log gets the default name
  // with the node number.
  EXPECT_EQ(control.LogPath, "VELDF3.LOG");
  ASSERT_FALSE(io.log.empty());
  EXPECT_EQ(io.log[0], "No Configuraton File found, terminate program");
  EXPECT_NE(
      io.screen.find("\n\r`bright red`WARNING: `bright white`NO SETUP found, please notify sysop"
                     "\n\r\n\rReturn to Main Board"),
      std::string::npos);
  EXPECT_NE(io.local.find("VDCSETUP.CFG"), std::string::npos);
  // The visit ends before the leaving routine is installed, so the kit has no account to save at
  // exit.
  EXPECT_FALSE(control.BeforeExitHook);
}

// The log names the setup file and why it could not be read, not only that it is missing.
TEST_F(StartupTest, TheLogNamesTheSetupFileAndTheReason) {
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* reason;
  } cases[] = {
      {"missing", [] {}, "file not found"},
      {"a directory", [this] { std::filesystem::create_directory(dir / "VDCSETUP.CFG"); },
       "access denied"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The second case leaves a directory under this name; remove_all also accepts a path that does
    // not exist.
    std::filesystem::remove_all(dir / "VDCSETUP.CFG");
    k.make();
    io.log.clear();
    io.Type({"\r"});
    EXPECT_EQ(Run({"-D" + dir.str()}).errorlevel, 13);
    // The general message comes first, the line with file and reason second.
    ASSERT_EQ(io.log.size(), 2u);
    EXPECT_EQ(io.log[1], "VDCSETUP.CFG in " + dir.str() + ": " + k.reason);
    platform::ChangeDirectory(startDir_);
  }
}

// A message base type that is none the door knows (a damaged VDCSETUP.CFG) would have
// every notice posted into a guessed kind of base: the door refuses it before anything
// can be bought, says why in the log and touches no account.
TEST_F(StartupTest, AnUnknownMessageBaseTypeEndsTheDoorAtStart) {
  // Type 0 is accepted as well as the five named bases. The types are separate values, not flags
  // to combine: 3 is refused although it equals Hudson (1) plus JAM (2).
  struct Case {
    uint16_t type;
    int errorlevel;
  } cases[] = {
      {0, 0},
      {shared::kBaseHudson, 0},
      {shared::kBaseJam, 0},
      {shared::kBaseSquish, 0},
      {shared::kBaseEzycom, 0},
      {shared::kBaseFido, 0},
      {0xFFFF, 13},
      {3, 13},
      {32, 13},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    // Accepted cases create this file and install the hook. Both are cleared before the run, or
    // the checks for a refused type would see what an earlier case left behind.
    std::filesystem::remove(dir / "VELDCHIT.USR");
    Install(k.type);
    io.log.clear();
    control.BeforeExitHook = nullptr;
    // An accepted type reaches the menu, where q quits; a refused one ends in a pause that needs a
    // key.
    io.Type({k.errorlevel == 0 ? "q" : "\r"});
    EXPECT_EQ(Run({"-D" + dir.str()}).errorlevel, k.errorlevel);
    platform::ChangeDirectory(startDir_);
    if (k.errorlevel == 0) continue;
    ASSERT_EQ(io.log.size(), 1u);
    EXPECT_EQ(io.log[0], "VDCSETUP.CFG names message base type " + std::to_string(k.type) +
                             ", which is none of Hudson (1), JAM (2), Squish (4), EzyCom (8) and "
                             "Fido *.MSG (16); choose the message base in VDCSETUP");
    EXPECT_FALSE(Exists(dir / "VELDCHIT.USR"));
    EXPECT_FALSE(control.BeforeExitHook);
  }
}

TEST_F(StartupTest, WithoutOptionsTheDoorEndsWith255AndLeavesTheAccountsAlone) {
  Install();
  // Must follow Install, which writes a usable option; here the file exists but its two records
  // are blank.
  testing::WriteOptions(dir / "ACCESS.DAT", {Option("", 0), Option("", 0)});
  io.Type({"\r"});
  ExitRequest exit = Run({"-D" + dir.str()});
  // A process exit status keeps the low eight bits, so -1 reaches the system as 255.
  EXPECT_EQ(exit.errorlevel, -1);
  EXPECT_NE(
      io.screen.find("\n\r \xFE `bright read`WARNING: `bright white` No Access Upgrade Option "
                     "found, please notify sysop!"),
      std::string::npos);
  // The hook is already installed at this point but no account has been opened, so running it must
  // log the exit without creating an account file.
  ASSERT_TRUE(control.BeforeExitHook);
  control.BeforeExitHook();
  EXPECT_FALSE(Exists(dir / "VELDCHIT.USR"));
  EXPECT_EQ(io.log.back(), "Jane Sample Exited the door with $0.00 in account");
}

TEST_F(StartupTest, AFullAccountFileEndsANewCallersVisitWithOne) {
  Install();
  // The file holds the maximum number of records and none is for Jane Sample, so she can be
  // neither found nor added.
  std::vector<shared::AccountRecord> many(shared::AccountRecord::kMaxRecords,
                                          AccountNamed("Someone"));
  testing::WriteAccounts(dir / "VELDCHIT.USR", many);
  const std::string before = ReadFile(dir / "VELDCHIT.USR");
  io.Type({"\r"});
  ExitRequest exit = Run({"-D" + dir.str()});
  EXPECT_EQ(exit.errorlevel, 1);
  EXPECT_NE(io.screen.find("Unable to access user file. File may be locked or full.\n\r"),
            std::string::npos);
  // The leaving routine has no record of this caller to write; the file must stay the same byte
  // for byte.
  control.BeforeExitHook();
  EXPECT_EQ(ReadFile(dir / "VELDCHIT.USR"), before);
}

TEST_F(StartupTest, TheDoorDirectoryComesFromDThenVeldcThenTheCurrentOne) {
  Install();
  // If this path were used, no setup would be found there and the door would end with 13.
  platform::SetEnv("VELDC", "/no/such/door/dir");
  io.Type({"q"});
  EXPECT_EQ(Run({"-D" + dir.str()}).errorlevel, 0);
  EXPECT_TRUE(io.local.empty());

  platform::SetEnv("VELDC", dir.str());
  io.Type({"q"});
  EXPECT_EQ(Run({}).errorlevel, 0);
  // The first run has already made dir current, so errorlevel 0 alone would not prove that VELDC
  // was read. The absence of the fallback notice does.
  EXPECT_TRUE(io.local.empty());

  platform::UnsetEnv("VELDC");
  ASSERT_EQ(platform::ChangeDirectory(dir.str()), 0);
  io.Type({"q"});
  EXPECT_EQ(Run({}).errorlevel, 0);
  EXPECT_NE(io.local.find("\n\r \xFE No Environment directory Nor command line directory found,"
                          "\n\r   use default directory " +
                          platform::CurrentDirectory() + " \n\r"),
            std::string::npos);
}

TEST_F(StartupTest, LocalModeAsksForTheName) {
  Install();
  control.CallerName.clear();
  // The blank answer is refused and the question asked again. The long name is cut to 30
  // characters, which ends it at "of t".
  io.Type({"   ", "Sysop Sam the Magnificent of the North", "q"});
  EXPECT_EQ(Run({"-local", "-D" + dir.str()}).errorlevel, 0);
  EXPECT_TRUE(control.ForceLocal);
  EXPECT_EQ(control.CallerName, "Sysop Sam the Magnificent of t");
  EXPECT_NE(io.local.find("\n\r \xFE Running Local Mode...\n\r\n\r   Please Enter Your Name > "),
            std::string::npos);
  EXPECT_EQ(ReadAccounts(dir / "VELDCHIT.USR")[0].name, "Sysop Sam the Magnificent of t");
}

TEST_F(StartupTest, TheDropPathAndPersonalityFollowTheCall) {
  Install();
  // Set by hand, as no drop file is read in this test; the personality must follow this kind.
  control.DropFileKind = kit::DropFileKind::kExitInfoR2;
  io.Type({"q"});
  Run({"-D" + dir.str(), "-s/srv/node3"});
  EXPECT_EQ(control.DropPath, "/srv/node3");
  EXPECT_EQ(io.personality, "RemoteAccess");
}

TEST_F(StartupTest, TheIntroAndTheTitleOfACustomMenuComeOnce) {
  Install();
  WriteFile(dir / "VELDCHIT.ANS", "intro");
  WriteFile(dir / "VDCMENU.ASC", "menu");
  // The "?" draws the menu again, which is why VDCMENU is sent twice while the intro and the title
  // appear once.
  io.Type({"\r", "\r", "?", "q"});
  Run({"-D" + dir.str()});
  EXPECT_EQ(io.sentFiles, (std::vector<std::string>{"VELDCHIT", "VDCMENU", "VDCMENU"}));
  size_t title = io.screen.find("VELDFreq - Online CHIT Registration Door V1.20");
  EXPECT_NE(title, std::string::npos);
  // Searching from just past the first hit finds a second title if there is one.
  EXPECT_EQ(io.screen.find("VELDFreq", title + 1), std::string::npos);
  EXPECT_EQ(io.screen.find("Velda(TM)"), std::string::npos);
  EXPECT_TRUE(io.input.empty());
}

// A caller without a name would share one account with every other nameless caller.
TEST_F(StartupTest, ABlankCallerNameEndsTheVisitWithOneAndAddsNoAccount) {
  // A tab counts as blank too, not only spaces.
  for (const char* name : {"", "   ", "\t"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(name)));
    Install();
    std::filesystem::remove(dir / "VELDCHIT.USR");
    control.CallerName = name;
    io.screen.clear();
    io.log.clear();
    io.Type({"\r"});
    ExitRequest exit = Run({"-D" + dir.str()});
    EXPECT_EQ(exit.errorlevel, 1);
    EXPECT_NE(io.screen.find("The BBS gave no name for you, please notify sysop!"),
              std::string::npos);
    // Searched for in the whole log, so other lines may come before or after it.
    EXPECT_NE(std::find(io.log.begin(), io.log.end(),
                        "The drop file names no caller; no account can be kept without a name"),
              io.log.end());
    EXPECT_TRUE(ReadAccounts(dir / "VELDCHIT.USR").empty());
    platform::ChangeDirectory(startDir_);
  }
}

// A log path that names a directory or one of the door's own files is refused at start:
// the log goes to its default name and the sysop is told why.
TEST_F(StartupTest, ALogPathOnADirectoryOrADataFileIsRefused) {
  struct Case {
    std::string configured;
    std::string used;
    // Null marks the one name that is accepted.
    const char* reason;
  } cases[] = {
      {"VDC%.LOG", "VDC003.LOG", nullptr},
      {"VELDCHIT.USR", "VELDF3.LOG", "it names the door's file VELDCHIT.USR"},
      {"veldchit.usr", "VELDF3.LOG", "it names the door's file VELDCHIT.USR"},
      {dir / "ACCESS.DAT", "VELDF3.LOG", "it names the door's file ACCESS.DAT"},
      {"USED.ID", "VELDF3.LOG", "it names the door's file USED.ID"},
      {dir.str(), "VELDF3.LOG", "it names a directory"},
      {dir / "LOGS/", "VELDF3.LOG", "it names a directory"},
      // Another name that leads to a data file.
      {dir / "LOGS/NODE3.LOG", "VELDF3.LOG", "it names the door's file ACCESS.DAT"},
  };
  std::filesystem::create_directory(dir / "LOGS");
  // The link is made before its target exists; Install then writes ACCESS.DAT in each case. The
  // name NODE3.LOG looks harmless, so the door has to follow the link to recognise its own file.
  std::filesystem::create_symlink(dir / "ACCESS.DAT", dir / "LOGS/NODE3.LOG");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.configured);
    Install();
    shared::SetupRecord setup = shared::NewSetupRecord(dir.str());
    setup.LogFileName = k.configured;
    // Replaces the setup that Install has just written, to bring in the log name under test.
    ASSERT_EQ(shared::WriteSetupFile(dir / "VDCSETUP.CFG", setup), 0);
    io.log.clear();
    io.local.clear();
    io.Type({"q"});
    ExitRequest exit = Run({"-D" + dir.str()});
    // A refused log name does not end the visit; the door runs on with the default log.
    EXPECT_EQ(exit.errorlevel, 0);
    EXPECT_EQ(control.LogPath, k.used);
    if (k.reason == nullptr) {
      EXPECT_EQ(io.local.find("is not used"), std::string::npos) << io.local;
    } else {
      std::string line = "The log file " + k.configured + " of VDCSETUP.CFG is not used (" +
                         k.reason + "); logging to VELDF3.LOG";
      EXPECT_NE(io.local.find(line), std::string::npos) << io.local;
      ASSERT_FALSE(io.log.empty());
      // The reason is the first line in the log, ahead of the line for the caller's entry.
      EXPECT_EQ(io.log[0], line);
    }
    platform::ChangeDirectory(startDir_);
  }
}

}  // namespace
}  // namespace veldc::door
