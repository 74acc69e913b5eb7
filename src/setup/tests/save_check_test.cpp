// Save & Exit checks the record first: values outside their ranges (a damaged file)
// must be corrected before anything is written; what will not work is listed, and the
// sysop goes back or saves anyway.

#include <climits>
#include <filesystem>

#include "setup/setup_check.h"
#include "setup_fixture.h"
#include "shared/account_record.h"

namespace veldc::setup::testing {
namespace {

using veldc::testing::ReadFile;

Keys SystemSetupForm() {
  return Keys()(kRight, 2)(kEnter);
}

// Every row of the frame, one string each.
std::string Rows(const console::ScriptedBackend::Frame& f) {
  std::string out;
  for (int y = 1; y <= 25; ++y) out += f.Text(1, y, 80) + "\n";
  return out;
}

class SaveCheck : public SetupRun {
 protected:
  // A record that works: every path leads somewhere, area 5 of a Hudson base.
  shared::SetupRecord Working() const {
    std::filesystem::create_directories(dir / "msg");
    shared::SetupRecord r = shared::NewSetupRecord(dir.str());
    r.HudsonPath = dir.str() + "/msg/";
    r.SwapDir = "";
    r.MessageAreaNumber = 5;
    r.Image = r.Encode();
    return r;
  }
  bool Shown(const std::string& text) const {
    for (const auto& f : backend->frames())
      if (Rows(f).find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(SaveCheck, DamagedValuesAreMarkedAndSaveWaitsUntilTheyAreCorrected) {
  shared::SetupRecord r = Working();
  r.MessageBaseType = 0xFFFF;
  r.MessageAreaNumber = -32768;
  r.MaximumDoorTime = 32767;
  r.InactivityTimeout = -32768;
  r.RefundSurcharge = INT_MIN;
  r.SystemName = "Evil\r\n\x1b[2J\aBBS";
  WriteRecord(r);
  const std::string before = ReadFile(dir / "VDCSETUP.CFG");

  // Looked at, then Save & Exit: the dialog names each value, and nothing is written.
  Run(SystemSetupForm()(kEsc).SaveAndExit()(kUp)(kEnter));
  EXPECT_EQ(ReadFile(dir / "VDCSETUP.CFG"), before);
  EXPECT_FALSE(std::filesystem::exists(dir / "VELDCHIT.CFG"));
  const auto* form = FrameWith(17, 8, "Message Type   ");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Text(34, 8, 15), "unknown (65535)");
  struct Row {
    int y;
    const char* value;
  } rows[] = {{10, "-32768"}, {15, "32767"}, {16, "-32768"}, {18, "-2147483648"}};
  for (const Row& row : rows) {
    EXPECT_EQ(form->Text(34, row.y, static_cast<int>(std::string(row.value).size())), row.value);
    EXPECT_NE(form->Text(34, row.y, 33).find("out of range"), std::string::npos)
        << form->Text(1, row.y, 80);
  }
  EXPECT_TRUE(Shown("Values out of range must be corrected before Save:"));
  for (const char* line :
       {"Message Type is unknown (65535)", "Message Area # -32768 is out of range 0-9999",
        "Time In Door 32767 is out of range 0-9999",
        "Inactivity Time -32768 is out of range 0-9999",
        "Sur-Charge -2147483648 is out of range 0-99999"})
    EXPECT_TRUE(Shown(line)) << line;

  // Corrected in the form, the record saves.
  Keys keys = SystemSetupForm();
  keys(kEnter)(kDown, 2)(kEnter)(kCtrlEnd).Type("5")(kEnter);  // Hudson, area 5
  keys(kDown, 5)(kEnter)(kCtrlEnd).Type("30")(kEnter);         // time in door
  keys(kDown)(kEnter)(kCtrlEnd).Type("300")(kEnter);           // inactivity
  keys(kDown, 2)(kEnter)(kCtrlEnd).Type("2")(kEnter)(kEsc);    // surcharge
  ASSERT_EQ(Run(keys.SaveAndExit()).exitCode, 0);
  const shared::SetupRecord saved = SavedRecord();
  EXPECT_EQ(saved.MessageBaseType, shared::kBaseHudson);
  EXPECT_EQ(saved.MessageAreaNumber, 5);
  EXPECT_EQ(saved.MaximumDoorTime, 30);
  EXPECT_EQ(saved.InactivityTimeout, 300);
  EXPECT_EQ(saved.RefundSurcharge, 2);
  EXPECT_TRUE(CheckSetup(saved).empty()) << CheckSetup(saved).front().text;
  // The name is kept as it was; it is only never shown raw.
  EXPECT_EQ(saved.SystemName, r.SystemName);
}

TEST_F(SaveCheck, ControlCharactersInTheRecordAreShownAsQuestionMarks) {
  shared::SetupRecord r = Working();
  r.SystemName = "Evil\r\n\x1b[2J\aBBS";
  WriteRecord(r);
  r.PagingStart[0] = "0\r\n:0";
  WriteRecord(r);
  shared::AccountRecord eve;
  eve.name = "Eve\r\n\x1b]0;x\aSmith";
  const auto bytes = eve.Encode();
  veldc::testing::WriteFile(dir / "VELDCHIT.USR",
                            std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  struct Case {
    const char* what;
    Keys keys;
    const char* shown;
  } cases[] = {
      {"Site Info", Keys()(kRight)(kDown)(kEnter)(kEsc), "Evil??\?[2J?BBS"},
      {"User Editor", Keys()(kRight, 3)(kDown)(kEnter)(kEnter)(kEsc)(kEsc), "Eve???]0;x?Smith"},
      {"Paging hours", Keys()(kRight, 2)(kDown, 2)(kEnter)(kEnter)(kEsc)(kEsc), "0??:0"},
  };
  for (const Case& c : cases) {
    Run(Keys(c.keys)(kEsc).ExitWithoutSave());
    EXPECT_TRUE(Shown(c.shown)) << c.what;
    for (const auto& f : backend->frames())
      for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x)
          ASSERT_GE(f.At(x, y).character, 0x20) << c.what << " " << x << "," << y;
  }
}

TEST_F(SaveCheck, WhatWillNotWorkIsListedAndTheSysopGoesBackOrSavesAnyway) {
  // A new setup: area 0, no Hudson directory, refunds on without a refund file, and a
  // door directory that is typed wrong.
  shared::SetupRecord r = shared::NewSetupRecord(dir.str());
  r.AllowRefund = 1;
  r.Image = r.Encode();
  WriteRecord(r);
  const std::string before = ReadFile(dir / "VDCSETUP.CFG");
  const Keys wrongDoor = Keys()(kRight)(kEnter)(kDown, 2)(kEnter)(kCtrlEnd).Type(
      dir.str() + "/nowhere")(kEnter)(kEsc)(kEsc)(kEsc)(kDown, 2)(kEnter);
  // Back (B): nothing written, the Exit menu again; then Exit w/o Save.
  Run(Keys(wrongDoor)(CharKey('b'))(kUp)(kEnter));
  EXPECT_EQ(ReadFile(dir / "VDCSETUP.CFG"), before);
  EXPECT_TRUE(Shown("With this setup these will not work:"));
  for (const std::string& line :
       {std::string("Message Area # 0: the poster needs 1-200 for this base"),
        std::string("No Hudson directory is set (System / Paths)"),
        std::string("Refunds are on but no Refund file is set (System / Paths)"),
        "Door directory not found: " + SetupDir() + "/NOWHERE/"})
    EXPECT_TRUE(Shown(line)) << line;
  EXPECT_TRUE(Shown("[B] Back to the menus      [S] Save anyway"));

  // Save anyway (S): written as it stands.
  ASSERT_EQ(Run(Keys(wrongDoor)(CharKey('s'))).exitCode, 0);
  EXPECT_EQ(SavedRecord().DoorDir, SetupDir() + "/NOWHERE/");
  EXPECT_TRUE(std::filesystem::exists(dir / "VELDCHIT.CFG"));
}

TEST(SetupCheckTest, RangesFollowTheBaseType) {
  struct Case {
    uint16_t type;
    int16_t area;
    bool mustCorrect;
    bool willNotWork;
  } cases[] = {
      {shared::kBaseHudson, 200, false, false},
      {shared::kBaseHudson, 201, true, false},
      {shared::kBaseHudson, 0, false, true},
      {shared::kBaseEzycom, 999, false, false},
      {shared::kBaseEzycom, 1000, true, false},
      {shared::kBaseJam, 0, false, false},
      {shared::kBaseJam, -1, true, false},
      {shared::kBaseSquish, 0, false, false},
      {0, 1, false, false},
      {3, 1, true, false},
  };
  veldc::testing::TempDir dir;
  veldc::testing::WriteFile(dir / "chit.jhr", "");
  veldc::testing::WriteFile(dir / "chit.sqd", "");
  for (const Case& c : cases) {
    shared::SetupRecord r = shared::NewSetupRecord(dir.str());
    r.HudsonPath = dir.str() + "/";
    r.JamBasePath = dir.str() + "/CHIT";
    r.MessageBaseType = c.type;
    r.MessageAreaNumber = c.area;
    bool correct = false, notWork = false;
    for (const SetupProblem& p : CheckSetup(r)) (p.mustCorrect ? correct : notWork) = true;
    EXPECT_EQ(correct, c.mustCorrect) << c.type << "/" << c.area;
    EXPECT_EQ(notWork, c.willNotWork) << c.type << "/" << c.area;
  }
}

}  // namespace
}  // namespace veldc::setup::testing

namespace veldc::setup::testing {
namespace {

TEST(SetupCheckTest, AJamOrSquishBaseMustExistAHudsonDirectoryIsEnough) {
  veldc::testing::TempDir dir;
  struct Case {
    uint16_t type;
    const char* file;  // made before the check, "" for none
    bool willNotWork;
  } cases[] = {
      {shared::kBaseJam, "", true},
      {shared::kBaseJam, "CHIT.JHR", false},
      {shared::kBaseSquish, "chit.jhr", true},
      {shared::kBaseSquish, "Chit.Sqd", false},
      {shared::kBaseHudson, "", false},
  };
  for (const Case& c : cases) {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      std::filesystem::remove(entry.path());
    if (*c.file) veldc::testing::WriteFile(dir / c.file, "");
    shared::SetupRecord r = shared::NewSetupRecord(dir.str());
    r.HudsonPath = dir.str() + "/";
    r.JamBasePath = dir.str() + "/CHIT";
    r.MessageBaseType = c.type;
    r.MessageAreaNumber = 1;
    bool notWork = false;
    for (const SetupProblem& p : CheckSetup(r)) notWork = notWork || !p.mustCorrect;
    EXPECT_EQ(notWork, c.willNotWork) << c.type << " " << c.file;
  }
}

}  // namespace
}  // namespace veldc::setup::testing

namespace veldc::setup::testing {
namespace {

// A setup file from a door directory that was moved: its paths there are taken where
// the setup runs, the account editor works on the accounts here, and Save writes so.
TEST_F(SaveCheck, PathsOfAMovedDoorDirectoryAreTakenWhereTheSetupRuns) {
  shared::SetupRecord r = Working();
  const std::string old = "/nonexistent/old-door";
  r.DoorDir = old + "/";
  r.Active10Path = old + "/ACTIVE10.DAT";
  r.LogFileName = old + "/VDC%.LOG";
  r.Image = r.Encode();
  WriteRecord(r);
  shared::AccountRecord jane;
  jane.name = "Jane Sample";
  const auto bytes = jane.Encode();
  veldc::testing::WriteFile(dir / "VELDCHIT.USR",
                            std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  const SetupOutcome outcome = Run(Keys()(kRight, 3)(kDown)(kEnter)(kEsc).SaveAndExit());
  ASSERT_EQ(outcome.exitCode, 0);
  EXPECT_TRUE(Shown("Jane Sample"));  // the accounts of this directory
  ASSERT_EQ(outcome.messages.size(), 1u);
  EXPECT_NE(outcome.messages[0].find("saved in " + old + "/"), std::string::npos)
      << outcome.messages[0];
  const shared::SetupRecord saved = SavedRecord();
  EXPECT_EQ(saved.DoorDir, SetupDir() + "/");
  EXPECT_EQ(saved.Active10Path, SetupDir() + "/ACTIVE10.DAT");
  EXPECT_EQ(saved.LogFileName, SetupDir() + "/VDC%.LOG");
  EXPECT_EQ(saved.HudsonPath, r.HudsonPath);  // elsewhere: as it was
}

}  // namespace
}  // namespace veldc::setup::testing

namespace veldc::setup::testing {
namespace {

// Nothing the setup shows uses row 25, so a terminal of 80 x 24 shows all of it.
TEST_F(SaveCheck, NoScreenDrawsOnRow25) {
  WriteRecord(Working());
  Keys keys;
  keys(kRight)(kEnter)(kEsc)(kDown)(kEnter)(kEsc);                       // System: Paths, Site Info
  keys(kRight)(kEnter)(kEsc)(kDown)(kEnter)(kEsc)(kDown)(kEnter)(kEsc);  // Options: all three
  keys(kRight)(kEnter)(kEnter)(kEsc)(kEsc)(kDown)(kEnter)(kEsc);         // Manager: both lists
  keys(kEsc)(kDown, 2)(kEnter);                                          // Save & Exit
  Run(keys);
  ASSERT_GT(backend->frames().size(), keys.keys().size() - 1);
  for (const char* screen : {"System Paths", "System Setup", "User Records", "Save & Exit"})
    EXPECT_TRUE(Shown(screen)) << screen << " was not reached";
  for (size_t i = 0; i < backend->frames().size(); ++i)
    EXPECT_EQ(backend->frames()[i].Text(1, 25, 80), std::string(80, ' ')) << "frame " << i;
}

}  // namespace
}  // namespace veldc::setup::testing
