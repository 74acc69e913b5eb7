// A door directory that was copied or moved: the paths its setup record holds inside
// the directory it was saved in follow it to where the programs run.

#include "shared/setup_rebase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "test_support.h"

namespace veldc::shared {
namespace {

TEST(SetupRebaseTest, PathsInsideTheSavedDoorDirectoryFollowItAndOthersStay) {
  veldc::testing::TempDir dir;
  std::filesystem::create_directories(dir / "old");
  std::filesystem::create_directories(dir / "new");
  // Drive Q: now stands for the temporary directory, so "q:\OLD\" and dir/old/ name the same
  // place. It is removed at the end so that later tests in this process don't see it.
  setenv("VELDC_DRIVE_Q", dir.str().c_str(), 1);
  const std::string now = dir / "new";
  struct Case {
    const char* what;
    std::string saved;  // DoorDir as saved
    bool moved;
  } cases[] = {
      {"copied: the old one still exists", dir / "old/", true},
      {"moved: the old one is gone", dir / "gone/", true},
      {"through a drive letter, other case", "q:\\OLD\\", true},
      {"the same directory, other spelling", "Q:\\NEW\\", false},
      {"the same directory as a host path", now + "/", false},
      {"no door directory saved", "", false},
  };
  for (const Case& c : cases) {
    // NewSetupRecord wants the directory without its closing separator. The empty case needs its
    // own branch, as size() - 1 would wrap around.
    SetupRecord r =
        NewSetupRecord(c.saved.empty() ? "C:\\ELSEWHERE" : c.saved.substr(0, c.saved.size() - 1));
    r.DoorDir = c.saved;
    r.HudsonPath = "C:\\RA\\MSG\\";                 // elsewhere: stays
    r.RefundFilePath = c.saved + "REFUNDS\\R.TXT";  // below it: follows
    // "old2\" starts with the same letters as "old/" but is not inside it, so a match on the text
    // without the separator would wrongly move it.
    r.SwapDir = c.saved.empty() ? "" : c.saved.substr(0, c.saved.size() - 1) + "2\\";  // a sibling
    const SetupRecord before = r;
    const Rebase rebase = RebaseSetupPaths(r, now);
    EXPECT_EQ(rebase.moved, c.moved) << c.what;
    if (!c.moved) {
      // Another spelling of the same directory is no move: the record keeps its own spelling, byte
      // for byte.
      EXPECT_EQ(r.Encode(), before.Encode()) << c.what;
      continue;
    }
    EXPECT_EQ(rebase.from, c.saved) << c.what;
    EXPECT_EQ(r.DoorDir, now + "/") << c.what;
    EXPECT_EQ(rebase.to, r.DoorDir) << c.what;
    EXPECT_EQ(r.Active10Path, now + "/ACTIVE10.DAT") << c.what;
    EXPECT_EQ(r.Active25Path, now + "/ACTIVE25.DAT") << c.what;
    EXPECT_EQ(r.LogFileName, now + "/VDC%.LOG") << c.what;
    EXPECT_EQ(r.JamBasePath, now + "/CHIT") << c.what;
    // Only the saved directory at the front is replaced; the rest keeps its backslash.
    EXPECT_EQ(r.RefundFilePath, now + "/REFUNDS\\R.TXT") << c.what;
    EXPECT_EQ(r.HudsonPath, "C:\\RA\\MSG\\") << c.what;
    EXPECT_EQ(r.SwapDir, before.SwapDir) << c.what;
  }
  unsetenv("VELDC_DRIVE_Q");
}

}  // namespace
}  // namespace veldc::shared
