// Start-up of a setup: its directory, a new record with or without a mailer's setup
// file, and VDCSETUP.CFG held for update.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dos_error.h"
#include "platform/path.h"
#include "setup/new_setup.h"
#include "setup/setup_directory.h"
#include "setup/setup_file.h"
#include "setup/setup_paths.h"
#include "shared/record_bytes.h"
#include "test_support.h"

namespace veldc::setup {
namespace {

using veldc::testing::ReadFile;
using veldc::testing::TempDir;
using veldc::testing::WriteFile;

// VELDF, IM and FD steer where a setup and a mailer's file are looked for. They are cleared before
// each test, so that values from the user's environment cannot lead to real files, and after it,
// so that nothing set here reaches the next test.
class SetupStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"VELDF", "IM", "FD"}) unsetenv(v);
  }
  void TearDown() override { SetUp(); }
};

TEST_F(SetupStartTest, DirectoryFromVeldfUpperCasedOrTheCurrentOne) {
  struct Case {
    const char* veldf;
    const char* dir;
  } cases[] = {{"c:\\bbs\\door", "C:\\BBS\\DOOR"},
               {"c:\\bbs\\door\\", "C:\\BBS\\DOOR"},
               {"c:\\", "C:\\"},
               {"/srv/bbs/door/", "/SRV/BBS/DOOR"},
               {"/", "/"}};
  for (const Case& c : cases) {
    setenv("VELDF", c.veldf, 1);
    EXPECT_EQ(FindSetupDirectory(), c.dir) << c.veldf;
  }
  unsetenv("VELDF");
  EXPECT_EQ(FindSetupDirectory(), platform::CurrentDirectory());

  setenv("VELDF", "c:\\bbs\\door", 1);
  shared::SetupRecord r = NewSetup(FindSetupDirectory(), std::nullopt);
  EXPECT_EQ(InDirectory(FindSetupDirectory(), kSetupFileName), "C:\\BBS\\DOOR\\VDCSETUP.CFG");
  // The directory comes without a separator, so NewSetup adds one for DoorDir, just as InDirectory
  // puts one before the file name.
  EXPECT_EQ(r.DoorDir, "C:\\BBS\\DOOR\\");
  EXPECT_EQ(r.JamBasePath, "C:\\BBS\\DOOR\\CHIT");
}

TEST_F(SetupStartTest, NewSetupWithoutMailerFile) {
  // With IM and FD unset there is no mailer file, and the defaults apply. The directory keeps its
  // lower case here: upper-casing is done by FindSetupDirectory, not by NewSetup.
  shared::SetupRecord r = NewSetup("/srv/door", ReadMailerSetup());
  EXPECT_EQ(r.HudsonPath, "");
  EXPECT_EQ(r.SwapDir, "C:\\SWAP\\");
  EXPECT_EQ(r.SystemName, "Velda BBS!");
  EXPECT_EQ(r.DoorDir, "/srv/door/");
  EXPECT_EQ(r.LogFileName, "/srv/door/VDC%.LOG");
  EXPECT_EQ(r.Active10Path, "/srv/door/ACTIVE10.DAT");
  EXPECT_FALSE(r.SysopName.empty());
  EXPECT_FALSE(r.PhoneNumber.empty());
  EXPECT_EQ(r.NetAddress, "1:1/1.0");
}

// A mailer setup file with the fields at their offsets.
std::string MailerFile(const std::string& systemName) {
  // The buffer starts as zeros, so each text put into it is followed by a NUL and every field left
  // out reads as empty or 0.
  std::string bytes(14699, '\0');
  auto put = [&](size_t at, const std::string& text) { bytes.replace(at, text.size(), text); };
  put(8311, "C:\\FD\\MSG\\");
  put(9548, "D:\\SWAP\\");
  put(10069, "Pieter Smit");
  put(11287, systemName);
  put(11377, "+64-3-555-0199");
  // Four 16-bit numbers at 9976, 9978, 9980 and 9982, which the import joins to 3:772/1.5.
  int16_t address[4] = {3, 772, 1, 5};
  for (size_t i = 0; i < 4; ++i)
    shared::PutI16(reinterpret_cast<uint8_t*>(&bytes[9976 + 2 * i]), address[i]);
  return bytes;
}

TEST_F(SetupStartTest, MailerImportFromImOrFd) {
  TempDir dir;
  const std::string longName(45, 'N');
  // Both files lie in one directory under different system names, so the name that comes back
  // tells which was read: SETUP.FD through FD, FD.SYS through IM.
  WriteFile(dir / "FD.SYS", MailerFile(longName));
  WriteFile(dir / "SETUP.FD", MailerFile("Harbour Light"));

  setenv("FD", dir.str().c_str(), 1);
  auto fromFd = ReadMailerSetup();
  ASSERT_TRUE(fromFd.has_value());
  EXPECT_EQ(fromFd->systemName, "Harbour Light");

  setenv("IM", dir.str().c_str(), 1);  // IM comes first
  shared::SetupRecord r = NewSetup("C:\\DOOR", ReadMailerSetup());
  // The name of 45 letters is cut to the 40 that the record keeps.
  EXPECT_EQ(r.SystemName, longName.substr(0, 40));
  EXPECT_EQ(r.HudsonPath, "C:\\FD\\MSG\\");
  EXPECT_EQ(r.SwapDir, "D:\\SWAP\\");
  EXPECT_EQ(r.SysopName, "Pieter Smit");
  EXPECT_EQ(r.PhoneNumber, "+64-3-555-0199");
  EXPECT_EQ(r.NetAddress, "3:772/1.5");
  // Paging and timeout values are the same as in a setup without a mailer file.
  EXPECT_EQ(r.PageDuration, 10);
  EXPECT_EQ(r.InactivityTimeout, 300);
  EXPECT_EQ(r.PagingStart[3], "00:00");

  // A file shorter than the fields gives what it has: empty texts, a zero address.
  WriteFile(dir / "FD.SYS", std::string(100, '\0'));
  r = NewSetup("C:\\DOOR", ReadMailerSetup());
  // A mailer file that exists but is too short still counts as found, so the name stays empty and
  // does not fall back to Velda BBS!.
  EXPECT_EQ(r.SystemName, "");
  EXPECT_EQ(r.NetAddress, "0:0/0.0");

  setenv("IM", (dir / "nowhere").c_str(), 1);
  // FD still points to a directory with a good SETUP.FD, yet the result is empty: once IM is set,
  // a failure there does not lead on to FD.
  EXPECT_FALSE(ReadMailerSetup().has_value());
}

TEST_F(SetupStartTest, SetupFileCreatedHeldAndReloaded) {
  TempDir dir;
  const std::string path = dir / kSetupFileName;
  SetupFile file;
  // Open does not create a missing file but reports it, so the caller has to call Create itself.
  // The created file stays empty until the first Save.
  EXPECT_EQ(file.Open(path), platform::kDosFileNotFound);
  ASSERT_EQ(file.Create(path), 0);
  EXPECT_TRUE(file.IsEmpty());
  shared::SetupRecord fresh = NewSetup(dir.str(), std::nullopt);
  // This value is not all digits. Save writes it as it is and the door's reader returns it
  // unchanged, so it is Load that clears it further down.
  fresh.LockedBps = "19k2";
  ASSERT_EQ(file.Save(fresh), 0);
  EXPECT_EQ(ReadFile(path).size(), 1008u);

  // A second setup cannot open it for update meanwhile; a door can read it.
  SetupFile second;
  EXPECT_EQ(second.Open(path), platform::kDosAccessDenied);
  shared::SetupRecord asDoorSees;
  EXPECT_EQ(shared::ReadSetupFile(path, &asDoorSees), 0);
  EXPECT_EQ(asDoorSees.LockedBps, "19k2");

  shared::SetupRecord loaded;
  ASSERT_EQ(file.Load(&loaded), 0);
  EXPECT_EQ(loaded.LockedBps, "");  // the load check
  EXPECT_EQ(loaded.DoorDir, fresh.DoorDir);
  // The hold lasts until Close; only then does the second Open succeed, and it finds the record
  // saved before.
  file.Close();
  ASSERT_EQ(second.Open(path), 0);
  EXPECT_FALSE(second.IsEmpty());
}

TEST_F(SetupStartTest, FailureReasonNamesTheCause) {
  // Drive Q must be unmapped, because the reason is then expected to name the variable that would
  // map it.
  unsetenv("VELDC_DRIVE_Q");
  EXPECT_NE(OpenFailureReason("Q:\\DOOR\\VDCSETUP.CFG", 3).find("VELDC_DRIVE_Q"),
            std::string::npos);
  EXPECT_NE(OpenFailureReason("/proc/VDCSETUP.CFG", platform::kDosAccessDenied).find("denied"),
            std::string::npos);
}

}  // namespace
}  // namespace veldc::setup
