// Names found under their spelling as written, and names that need the lookup that
// ignores case, give the same answers through every entry point.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/path.h"
#include "test_support.h"

namespace veldc::platform {
namespace {

namespace fs = std::filesystem;
using veldc::testing::Exists;
using veldc::testing::TempDir;
using veldc::testing::WriteFile;

TEST(PathLookupTest, ResolvesAsTheComponentWalkDoes) {
  TempDir dir;
  fs::create_directories(dir.path() / "a/Sub");
  WriteFile(dir / "a/Sub/FILE.DAT", "1");
  WriteFile(dir / "a/Sub/twin.x", "1");
  // Needs a file system that tells case apart; elsewhere this write would land in twin.x and the
  // Twin.X row would find one candidate instead of two.
  WriteFile(dir / "a/Sub/TWIN.X", "2");
  const std::string d = dir.str();
  // The rows cover the exact name, doubled and mixed separators, wrong case in the name or in its
  // directories, and a trailing slash, which is kept even behind a file name.
  struct Case {
    std::string path;
    int error;
    std::string expected;  // the host path, when error is 0
  } cases[] = {
      {d + "/a/Sub/FILE.DAT", 0, d + "/a/Sub/FILE.DAT"},
      {d + "//a\\Sub/FILE.DAT", 0, d + "/a/Sub/FILE.DAT"},
      {d + "/a/Sub/file.dat", 0, d + "/a/Sub/FILE.DAT"},
      {d + "/A/SUB/FILE.DAT", 0, d + "/a/Sub/FILE.DAT"},
      {d + "/a/Sub/NEW.DAT", 0, d + "/a/Sub/NEW.DAT"},
      {d + "/a/Sub/twin.x", 0, d + "/a/Sub/twin.x"},  // the exact name wins
      {d + "/a/Sub/Twin.X", kDosFileNotFound, ""},    // else two candidates: refused
      {d + "/a/Sub/FILE.DAT/", 0, d + "/a/Sub/FILE.DAT/"},
      {d + "/a/Sub/file.dat/", 0, d + "/a/Sub/FILE.DAT/"},
      {d + "/a/None/FILE.DAT", kDosPathNotFound, ""},
  };
  // An error of 0 does not mean that the file is there: NEW.DAT resolves without error so that it
  // can be created, and only exists tells the two apart.
  EXPECT_TRUE(ResolvePath(d + "/a/Sub/FILE.DAT").exists);
  EXPECT_TRUE(ResolvePath(d + "/A/sub/file.dat").exists);
  EXPECT_FALSE(ResolvePath(d + "/a/Sub/NEW.DAT").exists);
  for (const Case& c : cases) {
    ResolvedPath r = ResolvePath(c.path);
    EXPECT_EQ(r.error, c.error) << c.path << ": " << r.message;
    if (c.error == 0) {
      EXPECT_EQ(r.path, c.expected) << c.path;
    }
  }
}

TEST(PathLookupTest, OpenStatAndRemoveFindTheSameFile) {
  TempDir dir;
  WriteFile(dir / "DATA.BBS", "12345");
  File f;
  // Only DATA.BBS is on disk, so each call here has to go through the lookup that ignores case.
  ASSERT_EQ(f.Open(dir / "data.bbs", {Access::kRead, Share::kDenyNone}), 0);
  f.Close();
  EXPECT_EQ(StatFile(dir / "data.bbs").size, 5);
  EXPECT_TRUE(FileExists(dir / "Data.Bbs"));
  EXPECT_EQ(RemoveFile(dir / "data.bbs"), 0);
  // Looks under the stored spelling, to show that the file itself is gone and not merely that the
  // lookup failed.
  EXPECT_FALSE(Exists(dir / "DATA.BBS"));
  EXPECT_EQ(RemoveFile(dir / "data.bbs"), kDosFileNotFound);
}

TEST(PathLookupTest, NothingIsRememberedBetweenLookups) {
  TempDir dir;
  // Asked before the file exists: if this miss were remembered, the next FileExists would wrongly
  // fail.
  EXPECT_FALSE(FileExists(dir / "LATER.TXT"));
  WriteFile(dir / "later.txt", "x");
  EXPECT_TRUE(FileExists(dir / "LATER.TXT"));  // a new file is found
  // Now later.txt and LATER.txt both match LATER.TXT and neither is spelled exactly so, which
  // makes the name ambiguous.
  WriteFile(dir / "LATER.txt", "y");
  File f;
  EXPECT_NE(f.Open(dir / "LATER.TXT", {Access::kRead, Share::kDenyNone}), 0);  // a twin refused
  EXPECT_FALSE(FileExists(dir / "LATER.TXT"));
}

// A directory found once is taken in its own case when a path names it in another
// (a setup's upper-cased copy of it); one renamed since is looked up again.
TEST(PathLookupTest, AKnownDirectoryNamedInAnotherCaseIsTakenAsFound) {
  TempDir dir;
  fs::create_directories(dir / "Door");
  WriteFile(dir / "Door/ACCESS.DAT", "x");
  const ResolvedPath found = ResolvePath(dir / "Door/ACCESS.DAT");
  ASSERT_TRUE(found.exists);
  std::string upper = dir / "DOOR/ACCESS.DAT";
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(ResolvePath(upper).path, found.path);
  EXPECT_EQ(ResolvePath(upper + "X").path, found.path + "X");
  ASSERT_EQ(RenameFile(dir / "Door", dir / "Old"), 0);
  fs::create_directories(dir / "door");
  WriteFile(dir / "door/ACCESS.DAT", "y");
  EXPECT_EQ(ResolvePath(upper).path, dir / "door/ACCESS.DAT");
}

TEST(PathLookupTest, ADirectoryIsNeverOpenedAsAFile) {
  TempDir dir;
  fs::create_directories(dir.path() / "Sub");
  // The system lets a directory be opened for reading and refuses it only for writing, so File has
  // to refuse the read case itself to give one code for all three.
  for (Access access : {Access::kRead, Access::kWrite, Access::kReadWrite}) {
    File f;
    // The first open reaches the directory by the lookup that ignores case, the second by its
    // exact name.
    EXPECT_EQ(f.Open(dir / "sub", {access, Share::kDenyNone}), kDosAccessDenied);
    EXPECT_EQ(f.Open(dir / "Sub", {access, Share::kDenyNone}), kDosAccessDenied);
  }
}

}  // namespace
}  // namespace veldc::platform
