// Whole runs of the setup: a new installation, the menus, saving and leaving.

#include <sys/stat.h>

#include <cstring>

#include "setup_fixture.h"

namespace veldc::setup::testing {
namespace {

using veldc::testing::Exists;
using veldc::testing::ReadFile;
using veldc::testing::WriteFile;

// Builds the 1008 bytes of a new setup by hand instead of through the record's own encoder, so
// that a field moved to another offset shows up as a difference. The directory d comes upper-cased
// and without a closing separator, since the texts add their own. Whatever is not set here must be
// zero in the file.
std::string ExpectedSetupBytes(const std::string& d) {
  std::string b(1008, '\0');
  auto text = [&](size_t at, const std::string& t) { b.replace(at, t.size(), t); };
  // Numbers are stored low byte first: 300 is 0x012C, so offset 920 gets 0x2C and 921 gets 0x01.
  auto word = [&](size_t at, int v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  text(42, d + "/CHIT");
  text(84, d + "/");
  text(126, "C:\\SWAP\\");
  text(168, d + "/VDC%.LOG");
  text(210, d + "/ACTIVE10.DAT");
  text(252, d + "/ACTIVE25.DAT");
  text(672, "Velda BBS!");
  text(714, "Sysop");
  text(756, "000-000-0000");
  text(783, "1:1/1.0");
  word(805, 1);
  word(807, 1);
  // Each time takes a slot of 7 bytes. The seven start times fill 818 to 866 (818 + 7 * 7 = 867),
  // and the end times follow directly from 867.
  for (size_t day = 0; day < 7; ++day) {
    text(818 + 7 * day, "00:00");
    text(867 + 7 * day, "00:00");
  }
  word(916, 10);
  word(920, 300);
  word(928, 1);
  word(930, 2);
  return b;
}

// The keyword file is compared byte for byte, so uneven spacing counts: two blanks after
// SystemName, one after the 10 of PageDuration. Lines are parted by CR LF, and the last one has
// none after it.
std::string ExpectedKeywordFile(const std::string& d) {
  std::string out =
      "SystemName  Velda BBS!\r\nSysopName  Sysop\r\nDoorDir " + d + "/\r\nSwappingDir C:\\SWAP\\";
  for (const char* day :
       {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"})
    out += std::string("\r\n") + day + "PagingHours   00:00 00:00";
  return out +
         "\r\nPageDuration 10 \r\nInactivityTimeout 300\r\nChatUserColour  blue on "
         "black\r\nChatSysopColour  green on black";
}

TEST_F(SetupRun, NewSetupSavedAndSavedAgainByteForByte) {
  // With no setup file in the directory, this run creates one from the defaults before the menus
  // open, which is why a creation pause comes before the two of the save.
  SetupOutcome first = Run(Keys().SaveAndExit());
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_TRUE(first.messages.empty());
  const std::string setupBytes = ReadFile(dir / "VDCSETUP.CFG");
  EXPECT_EQ(setupBytes, ExpectedSetupBytes(SetupDir()));
  EXPECT_EQ(ReadFile(dir / "VELDCHIT.CFG"), ExpectedKeywordFile(SetupDir()));
  // The creation box, then the saving box and its end.
  ASSERT_EQ(pauses.size(), 3u);
  EXPECT_EQ(pauses[0].ms, 500);
  EXPECT_EQ(pauses[0].line1, "No Setup Found");
  EXPECT_EQ(pauses[1].ms, 500);
  EXPECT_EQ(pauses[1].line1, "    Saving    ");
  EXPECT_EQ(pauses[1].line2, "   VELDCHIT.CFG    ");
  EXPECT_EQ(pauses[2].ms, 750);
  EXPECT_EQ(pauses[2].line2, "     !! Done !!    ");

  // This run finds the file left by the first, so it loads the record instead of creating it.
  // Equal bytes show that nothing is lost or altered between loading and saving.
  SetupOutcome second = Run(Keys().SaveAndExit());
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(ReadFile(dir / "VDCSETUP.CFG"), setupBytes);
  EXPECT_EQ(ReadFile(dir / "VELDCHIT.CFG"), ExpectedKeywordFile(SetupDir()));
}

TEST_F(SetupRun, LeavingWithoutSavingWritesNothing) {
  struct Case {
    const char* what;
    Keys keys;
  } cases[] = {
      {"Exit w/o Save", Keys().ExitWithoutSave()},
      {"F10 in the File menu", Keys()(kF10)},
      {"the keys run out", Keys()(kRight)},
  };
  for (const Case& c : cases) {
    // Without the file each case starts with a creation again, so the bytes checked below come
    // from this case and not from the one before.
    std::filesystem::remove(dir / "VDCSETUP.CFG");
    SetupOutcome outcome = Run(c.keys);
    EXPECT_EQ(outcome.exitCode, 0) << c.what;
    // A creation writes the default record; nothing else is written.
    EXPECT_EQ(ReadFile(dir / "VDCSETUP.CFG"), ExpectedSetupBytes(SetupDir())) << c.what;
    EXPECT_FALSE(Exists(dir / "VELDCHIT.CFG")) << c.what;
  }
  // F10 anywhere but the File menu does nothing.
  Run(Keys()(kRight)(kF10)(kLeft)(kF10));
  // Had the first F10 ended the run, two keys would be left over. None left means that it was read
  // and ignored with the System menu open, and that the run went on to the File menu.
  EXPECT_EQ(backend->KeysLeft(), 0u);
  EXPECT_FALSE(Exists(dir / "VELDCHIT.CFG"));
}

TEST_F(SetupRun, MenusLeadToEachOther) {
  struct Case {
    const char* what;
    Keys keys;
    int barColumn;  // the bar title highlighted when the last key is read
    const char* barTitle;
  } cases[] = {
      {"Left from File", Keys()(kLeft), 68, "Exit"},
      {"Right from File", Keys()(kRight), 21, "System"},
      {"Right from Exit wraps", Keys()(kLeft)(kRight), 9, "File"},
      {"Esc opens Exit", Keys()(kRight)(kRight)(kEsc), 68, "Exit"},
      {"Esc in Exit opens it again", Keys()(kEsc)(kDown)(kEsc), 68, "Exit"},
  };
  const uint8_t highlighted = console::Attribute(console::kBlue, console::kLightGrey);
  for (const Case& c : cases) {
    Keys keys = c.keys;
    // The backend keeps one frame for each key read, showing the screen as that key was read. For
    // a case of one key plus this x, the frame wanted is number 1, the last of the two.
    keys(KeyEvent{false, 'x'});  // read with the menu open: the frame to look at
    Run(keys);
    const auto& frames = backend->frames();
    ASSERT_GE(frames.size(), keys.keys().size()) << c.what;
    const auto& f = frames[keys.keys().size() - 1];
    EXPECT_EQ(f.Text(c.barColumn, 1, static_cast<int>(strlen(c.barTitle))), c.barTitle) << c.what;
    EXPECT_EQ(f.At(c.barColumn, 1).attribute, highlighted) << c.what;
  }
}

TEST_F(SetupRun, TitleScreenAndTheExitBanner) {
  Run(Keys()(KeyEvent{false, 'x'}).ExitWithoutSave());
  // Frame 0 is the screen before any key has had an effect.
  const auto& title = backend->frames()[0];
  EXPECT_EQ(title.Text(9, 1, 4), "File");
  EXPECT_EQ(title.Text(68, 1, 4), "Exit");
  EXPECT_EQ(title.Text(1, 2, 3), "\xCD\xCD\xCD");
  EXPECT_EQ(title.At(40, 15), (console::Cell{0xB1, console::Attribute(7, 0)}));
  EXPECT_EQ(title.Text(25, 9, 30), " VELDCHIT; Configuration 1.20 ");
  EXPECT_EQ(title.At(25, 9).attribute, console::Attribute(console::kBlack, console::kLightGrey));
  EXPECT_EQ(title.At(1, 23), (console::Cell{0xC4, console::Attribute(console::kBlue, 0)}));
  // The pull-down's help line.
  EXPECT_EQ(title.Text(1, 24, 41), "Information about this program - VELDCHIT");
  ASSERT_FALSE(backend->frames().empty());
}

TEST_F(SetupRun, ASetupFileThatCannotBeOpenedOrCreatedEndsTheRunUntouched) {
  // The directory named here does not exist, and the run must not make it: the test directory has
  // to be empty afterwards. The message gives the path upper-cased, as VELDF is upper-cased on
  // reading.
  setenv("VELDF", (dir / "missing").c_str(), 1);
  SetupOutcome outcome = Run(Keys().SaveAndExit());
  EXPECT_EQ(outcome.exitCode, 1);
  ASSERT_EQ(outcome.messages.size(), 1u);
  EXPECT_NE(outcome.messages[0].find(SetupDir() + "/MISSING/VDCSETUP.CFG"), std::string::npos)
      << outcome.messages[0];
  EXPECT_NE(outcome.messages[0].find("does not exist"), std::string::npos) << outcome.messages[0];
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_EQ(backend->frames().size(), 0u);  // not a key was read

  // A file the setup may not open.
  setenv("VELDF", dir.str().c_str(), 1);
  // The file has the full size of a record, so it does not count as an empty one to be created
  // again, and its content shows whether the refused run touched it.
  WriteFile(dir / "VDCSETUP.CFG", std::string(1008, 'x'));
  chmod((dir / "VDCSETUP.CFG").c_str(), 0444);
  // Root may open a file for writing whatever its mode, so the refusal can only be provoked under
  // another user.
  if (geteuid() != 0) {
    outcome = Run(Keys().SaveAndExit());
    EXPECT_EQ(outcome.exitCode, 1);
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_NE(outcome.messages[0].find("access denied"), std::string::npos);
    EXPECT_EQ(ReadFile(dir / "VDCSETUP.CFG"), std::string(1008, 'x'));
  }
}

TEST_F(SetupRun, AnEmptySetupFileIsCreatedAgain) {
  WriteFile(dir / "vdcsetup.cfg", "");  // a creation that was killed; any case
  Run(Keys().ExitWithoutSave());
  EXPECT_EQ(ReadFile(dir / "vdcsetup.cfg"), ExpectedSetupBytes(SetupDir()));
  // The lower-case file was found and filled in place. A second file under the upper-case name
  // would mean that the lookup had missed it.
  EXPECT_FALSE(Exists(dir / "VDCSETUP.CFG"));
}

// Writing the keyword file needs the name VELDCHIT.NEW, and a directory holding that name makes
// the step fail. The setup record is written before it and is not taken back, so a failed save can
// leave a new VDCSETUP.CFG without a matching keyword file.
TEST_F(SetupRun, SavingReportsAKeywordFileThatCannotBeWritten) {
  std::filesystem::create_directory(dir / "VELDCHIT.NEW");  // in the way
  SetupOutcome outcome = Run(Keys().SaveAndExit());
  EXPECT_EQ(outcome.exitCode, 1);
  ASSERT_EQ(outcome.messages.size(), 1u);
  EXPECT_NE(outcome.messages[0].find("VELDCHIT.CFG could not be written"), std::string::npos);
  EXPECT_TRUE(PausedWith("   !! Failed !!"));
  EXPECT_EQ(ReadFile(dir / "VDCSETUP.CFG"), ExpectedSetupBytes(SetupDir()));  // stays written
}

}  // namespace
}  // namespace veldc::setup::testing

namespace veldc::setup::testing {
namespace {

TEST_F(SetupRun, InfoAndCreditsWindowsWaitForAKey) {
  struct Case {
    Keys open;
    int x, y;
    const char* text;
    const char* title;
    int titleRow;
  } cases[] = {
      {Keys()(kEnter), 29, 8, "VELDCHIT Version 1.20", "VELDCHIT Info", 6},
      {Keys()(kEnter), 33, 9, "Setup Utility", "VELDCHIT Info", 6},
      {Keys()(kDown)(kEnter), 23, 10, "Thanks to the sysops", "Credits", 9},
  };
  for (const Case& c : cases) {
    Keys keys = c.open;
    // The number of opening keys is also the index of the frame with the window open: after Down
    // and Enter, frames 0 and 1 belong to those keys and frame 2 to the first F10.
    const size_t shown = keys.keys().size();
    keys(kF10)(kF10);  // any key closes the window; the second F10 reaches the File menu
    Run(keys);
    const auto& f = backend->frames().at(shown);
    EXPECT_EQ(f.Text(c.x, c.y, static_cast<int>(strlen(c.text))), c.text);
    // The title is searched for along the whole row, so its column is left open.
    EXPECT_NE(f.Text(1, c.titleRow, 80).find(c.title), std::string::npos) << c.title;
    // The first F10 was the window's; the second ended the program without a further read.
    EXPECT_EQ(backend->frames().size(), shown + 2);
    EXPECT_EQ(backend->KeysLeft(), 0u);
  }
}

}  // namespace
}  // namespace veldc::setup::testing

namespace veldc::setup::testing {
namespace {

std::string Upper(std::string s) {
  // toupper is undefined for negative values other than EOF, so a char above 127 has to pass
  // through unsigned char first.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST_F(SetupRun, ASetupDirectoryTooLongForThePathsIsTold) {
  // The last part alone has 40 characters. With the temporary directory in front of it the path
  // exceeds 41 before a file name is even added.
  const std::string deep = dir / "a-directory-name-long-enough-to-overflow";
  std::filesystem::create_directories(deep);
  setenv("VELDF", deep.c_str(), 1);
  Run(Keys()(KeyEvent{false, 'x'}).ExitWithoutSave());
  const auto& told = backend->frames().at(0);
  EXPECT_NE(told.Text(1, 10, 80).find("paths cut to 41 characters"), std::string::npos)
      << told.Text(1, 10, 80);
  // Only the first 60 characters are compared, because a long temporary path might not fit on the
  // 80-column row.
  EXPECT_NE(told.Text(1, 11, 80).find(Upper(deep).substr(0, 60)), std::string::npos);
  // The key took the message away; the menu then had the File menu open.
  EXPECT_EQ(backend->frames().at(1).Text(11, 3, 7), "Info   ");
  // The cut concerns the paths inside the record. The setup file itself is still created under the
  // full directory name.
  EXPECT_TRUE(Exists(deep + "/VDCSETUP.CFG"));

  // A directory that fits says nothing.
  setenv("VELDF", dir.str().c_str(), 1);
  // No message waits for a key this time, so the x goes straight to the menu.
  Run(Keys()(KeyEvent{false, 'x'}).ExitWithoutSave());
  EXPECT_EQ(backend->frames().at(0).Text(1, 10, 80).find("too long"), std::string::npos);
}

}  // namespace
}  // namespace veldc::setup::testing
