// The configuration forms driven by keys through the menus: what the record holds
// after Save & Exit, and what the forms showed.

#include <filesystem>

#include "setup_fixture.h"

namespace veldc::setup::testing {
namespace {

// From the File menu: the System menu's Paths form, the Options menu's System form.
Keys PathsForm() {
  return Keys()(kRight)(kEnter);
}
Keys SystemSetupForm() {
  return Keys()(kRight, 2)(kEnter);
}

class SetupScreens : public SetupRun {
 protected:
  // A record whose door directory is the test directory, so that every file lands there.
  shared::SetupRecord Existing() const {
    shared::SetupRecord r = shared::NewSetupRecord(dir.str());
    r.Image = r.Encode();
    return r;
  }
};

TEST_F(SetupScreens, PathsAreUpperCasedAndDirectoriesEndInASeparator) {
  std::filesystem::create_directories(dir / "door");
  const std::string hostDoor = dir.str() + "/door";
  std::string hostDoorUpper = SetupDir() + "/DOOR/";
  struct Case {
    const char* what;
    int down;  // field of the form, 0 = Hudson
    std::string typed;
    std::string shared::SetupRecord::*field;
    std::string stored;
  } cases[] = {
      {"drive path of the door", 2, "c:\\bbs\\door", &shared::SetupRecord::DoorDir,
       "C:\\BBS\\DOOR\\"},
      {"door typed with its backslash", 2, "c:\\bbs\\door\\", &shared::SetupRecord::DoorDir,
       "C:\\BBS\\DOOR\\"},
      {"host path keeps its slash", 3, hostDoor, &shared::SetupRecord::SwapDir, hostDoorUpper},
      {"JAM base is no directory", 1, "c:\\msg\\jam", &shared::SetupRecord::JamBasePath,
       "C:\\MSG\\JAM"},
      {"log file name", 4, "vdc%.log", &shared::SetupRecord::LogFileName, "VDC%.LOG"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir / "VDCSETUP.CFG");
    Keys keys = PathsForm();
    keys(kDown, c.down)(kEnter).Type(c.typed)(kEnter)(kEsc).SaveAndExit();
    ASSERT_EQ(Run(keys).exitCode, 0) << c.what;
    EXPECT_EQ(SavedRecord().*c.field, c.stored) << c.what;
  }

  // Cleared completely, a directory stays empty: Ctrl+End clears to the end of the text.
  std::filesystem::remove(dir / "VDCSETUP.CFG");
  Run(PathsForm()(kDown, 3)(kEnter)(kCtrlEnd)(kEnter)(kEsc).SaveAndExit());
  EXPECT_EQ(SavedRecord().SwapDir, "");
}

TEST_F(SetupScreens, EscStillAppliesThePathRules) {
  shared::SetupRecord r = Existing();
  r.HudsonPath = "c:\\ra\\msg";
  r.JamBasePath = "c:\\msg\\jam";
  WriteRecord(r);
  Run(PathsForm()(kEnter)(KeyEvent{false, 'x'})(kEsc)(kDown)(kEnter)(kEsc)(kEsc).SaveAndExit());
  EXPECT_EQ(SavedRecord().HudsonPath, "C:\\RA\\MSG\\");  // the typed x was undone by Esc
  EXPECT_EQ(SavedRecord().JamBasePath, "C:\\MSG\\JAM");
}

TEST_F(SetupScreens, APathThatLeadsNowhereIsMarked) {
  std::filesystem::create_directories(dir / "door");
  shared::SetupRecord r = Existing();
  r.DoorDir = dir.str() + "/door/";
  r.SwapDir = "C:\\SWAP\\";  // no VELDC_DRIVE_C
  r.HudsonPath = "";
  WriteRecord(r);
  // The door directory typed in lower case; upper-cased it still leads to the directory.
  Keys keys = PathsForm();
  keys(kDown, 2)(kEnter).Type(dir.str() + "/door")(kEnter)(KeyEvent{false, 'x'}).ExitWithoutSave();
  Run(keys);
  const auto& f = backend->frames()[keys.keys().size() - 4];  // as the x was read
  EXPECT_EQ(f.Text(17, 12, 40).substr(0, SetupDir().size() + 6), SetupDir() + "/DOOR/");
  EXPECT_EQ(f.Text(59, 12, 9), "         ");
  EXPECT_EQ(f.Text(59, 13, 9), "not found");  // the unmapped drive
  EXPECT_EQ(f.Text(59, 10, 9), "         ");  // empty: nothing to find

  // With the drive mapped, the same drive path is found.
  std::filesystem::create_directories(dir / "SWAP");
  setenv("VELDC_DRIVE_C", dir.str().c_str(), 1);
  Run(PathsForm()(KeyEvent{false, 'x'}).ExitWithoutSave());
  unsetenv("VELDC_DRIVE_C");
  EXPECT_EQ(backend->frames()[2].Text(59, 13, 9), "         ");
}

TEST_F(SetupScreens, MessageAndSystemTypesGoRound) {
  struct Case {
    uint16_t messageType;
    int enters;
    uint16_t messageAfter;
    const char* shown;
  } messageCases[] = {
      {1, 1, 2, "JAM Message Base    "},    {1, 2, 4, "Squish (*.MSG) base"},
      {1, 3, 8, "EzyCom Message base"},     {1, 4, 16, "Fido *.MSG directory"},
      {1, 5, 1, "Hudson Message Base "},    {8, 1, 16, "Fido *.MSG directory"},
      {0, 1, 1, "Hudson Message Base "},    {16, 1, 1, "Hudson Message Base "},
      {0x20, 1, 1, "Hudson Message Base "},
  };
  for (const Case& c : messageCases) {
    shared::SetupRecord r = Existing();
    r.MessageBaseType = c.messageType;
    WriteRecord(r);
    Keys keys = SystemSetupForm();
    keys(kEnter, c.enters)(KeyEvent{false, 'x'})(kEsc).SaveAndExit();
    Run(keys);
    EXPECT_EQ(SavedRecord().MessageBaseType, c.messageAfter) << c.messageType << "/" << c.enters;
    const auto& f = backend->frames()[3 + static_cast<size_t>(c.enters)];
    const std::string shown = c.shown;
    EXPECT_EQ(f.Text(34, 8, static_cast<int>(shown.size())), shown) << c.enters;
  }

  struct SystemCase {
    uint16_t before;
    uint16_t after;
    const char* shownAfter;
  } systemCases[] = {
      {1, 2, "ProBoard    "},
      {2, 0x8000, "Others      "},
      {0x8000, 1, "RemoteAccess"},
      {0, 0, "Others      "},  // none of the bits: no change
  };
  for (const SystemCase& c : systemCases) {
    shared::SetupRecord r = Existing();
    r.SystemType = c.before;
    WriteRecord(r);
    Run(SystemSetupForm()(kDown)(kEnter)(KeyEvent{false, 'x'})(kEsc).SaveAndExit());
    EXPECT_EQ(SavedRecord().SystemType, c.after) << c.before;
    EXPECT_EQ(backend->frames()[5].Text(34, 9, 12), c.shownAfter) << c.before;
  }
}

TEST_F(SetupScreens, TheMsgDirectoryIsOfferedAndItsPathRowSaysSo) {
  // From a new setup (Hudson), four Enters reach the *.MSG directory; it is stored as the
  // single bit 16 at offset 805 of the file.
  Run(SystemSetupForm()(kEnter, 4)(kEsc).SaveAndExit());
  const std::string file = veldc::testing::ReadFile(dir / "VDCSETUP.CFG");
  ASSERT_EQ(file.size(), shared::SetupRecord::kSize);
  EXPECT_EQ(static_cast<uint8_t>(file[805]), 16);
  EXPECT_EQ(static_cast<uint8_t>(file[806]), 0);
  EXPECT_NE(FrameWith(34, 8, "Fido *.MSG directory"), nullptr);

  // The System Paths form names the Hudson path's row for what it now holds, for the
  // chosen type only.
  struct Case {
    uint16_t type;
    const char* label;
    const char* help;
  } cases[] = {
      {shared::kBaseFido, "*.MSG Dir", "Directory of the Fido *.MSG files (1.MSG, 2.MSG, ...)"},
      {shared::kBaseHudson, "Hudson   ", "Path to Hudson/EzyCom type message base files"},
      {shared::kBaseEzycom, "Hudson   ", "Path to Hudson/EzyCom type message base files"},
  };
  for (const Case& c : cases) {
    shared::SetupRecord r = Existing();
    r.MessageBaseType = c.type;
    WriteRecord(r);
    Run(PathsForm()(KeyEvent{false, 'x'}).ExitWithoutSave());
    const auto& f = backend->frames()[2];  // the form open, its first row current
    EXPECT_EQ(f.Text(7, 10, 9), c.label) << c.type;
    const std::string help = c.help;
    EXPECT_EQ(f.Text(static_cast<int>(80 - help.size()) / 2, 24, static_cast<int>(help.size())),
              help)
        << c.type;
  }

  // A directory typed there gets its separator like the Hudson path, and the type stays.
  shared::SetupRecord r = Existing();
  r.MessageBaseType = shared::kBaseFido;
  WriteRecord(r);
  Run(PathsForm()(kEnter)(kCtrlEnd).Type("c:\\fd\\netmail")(kEnter)(kEsc).SaveAndExit());
  EXPECT_EQ(SavedRecord().HudsonPath, "C:\\FD\\NETMAIL\\");
  EXPECT_EQ(SavedRecord().MessageBaseType, shared::kBaseFido);
}

TEST_F(SetupScreens, TogglesAndNumbersOfTheSystemForm) {
  // A new setup allows logoff: Y; one Enter sets bit 2 and shows N.
  Run(SystemSetupForm()(kDown, 3)(KeyEvent{false, 'x'})(kEnter)(KeyEvent{false, 'x'})(kEsc)
          .SaveAndExit());
  EXPECT_EQ(backend->frames()[6].Text(34, 11, 1), "Y");
  EXPECT_EQ(backend->frames()[8].Text(34, 11, 1), "N");
  shared::SetupRecord r = SavedRecord();
  EXPECT_EQ(r.OptionBits & shared::kOptionNoLogoff, shared::kOptionNoLogoff);

  // Locked BPS refuses letters and a seventh digit; refund toggles; the surcharge is a
  // number.
  std::filesystem::remove(dir / "VDCSETUP.CFG");
  Keys keys = SystemSetupForm();
  keys(kDown, 6)(kEnter).Type("3a84q00000")(kEnter);
  keys(kDown, 3)(kEnter);                  // Allow Refund
  keys(kDown)(kEnter).Type("15")(kEnter);  // Sur-Charge
  keys(kEsc).SaveAndExit();
  Run(keys);
  r = SavedRecord();
  EXPECT_EQ(r.LockedBps, "384000");
  EXPECT_EQ(r.AllowRefund, 1);  // a new setup has no refunds; one Enter allows them
  EXPECT_EQ(r.RefundSurcharge, 15);
}

TEST_F(SetupScreens, SiteInfoKeepsItsCase) {
  Keys keys = Keys()(kRight)(kDown)(kEnter);
  keys(kDown)(kEnter).Type("Jane Q. Sysop")(kEnter)(kEsc).SaveAndExit();
  Run(keys);
  EXPECT_EQ(SavedRecord().SysopName, "Jane Q. Sysop");
}

TEST_F(SetupScreens, PagingEditsBothTimesOfADay) {
  // Esc in the start-time editor still leads into the end-time editor.
  Keys keys = Keys()(kRight, 2)(kDown, 2)(kEnter);
  keys(kDown, 2)(kEnter).Type("0800")(kEsc).Type("2230")(kEnter);  // Monday
  keys(kDown)(kEnter).Type("0915")(kEnter).Type("1700")(kEnter);   // Tuesday
  keys(kEsc).SaveAndExit();
  Run(keys);
  shared::SetupRecord r = SavedRecord();
  EXPECT_EQ(r.PagingStart[1], "00:00");
  EXPECT_EQ(r.PagingEnd[1], "22:30");
  EXPECT_EQ(r.PagingStart[2], "09:15");
  EXPECT_EQ(r.PagingEnd[2], "17:00");
}

}  // namespace
}  // namespace veldc::setup::testing

namespace veldc::setup::testing {
namespace {

TEST_F(SetupScreens, AChatColourPickedIsSavedAndShown) {
  // Options, Colours, Enter on Chat User; one step right in the grid, Enter.
  Keys keys = Keys()(kRight, 2)(kDown)(kEnter)(kEnter)(kRight)(kEnter);
  const size_t shown = keys.keys().size();
  keys(KeyEvent{false, 'x'})(kEsc).SaveAndExit();
  Run(keys);
  const shared::SetupRecord r = SavedRecord();
  EXPECT_EQ(r.ChatUserFore, 2);  // a new setup has blue on black
  EXPECT_EQ(r.ChatUserBack, 0);
  const auto& f = backend->frames()[shown];
  EXPECT_EQ(f.Text(20, 8, 18), "Example Color Text");
  EXPECT_EQ(f.At(20, 8).attribute, console::Attribute(2, 0));
  // The form had its title, and has lost it after the pick.
  EXPECT_NE(backend->frames()[4].Text(5, 6, 53).find("Color Setup"), std::string::npos);
  EXPECT_EQ(f.Text(5, 6, 53).find("Color Setup"), std::string::npos);
  EXPECT_NE(veldc::testing::ReadFile(dir / "VELDCHIT.CFG").find("ChatUserColour  green on black"),
            std::string::npos);
}

}  // namespace
}  // namespace veldc::setup::testing
