/*
 * Checks the rules a typed path goes through before it is stored, and the lookup that later finds
 * that path on the host. ApplyPathRules edits the string in place, and the second test hands its
 * result to PathResolves to show that an upper-cased path still leads to a lower-case directory.
 * VELDC_DRIVE_C maps drive C to a temporary directory for this and is unset again before the
 * unmapped case.
 */
#include "setup/setup_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "test_support.h"

namespace veldc::setup {
namespace {

TEST(SetupPathsTest, SeparatorRuleThenUpperCase) {
  struct Case {
    const char* typed;
    bool directory;
    const char* stored;
  } cases[] = {
      {"c:\\bbs\\door", true, "C:\\BBS\\DOOR\\"},
      {"c:\\bbs\\door\\", true, "C:\\BBS\\DOOR\\"},
      {"", true, ""},
      {"c:", true, "C:\\"},
      {"/srv/bbs/door", true, "/SRV/BBS/DOOR/"},
      {"/srv/bbs/door/", true, "/SRV/BBS/DOOR/"},
      {"c:\\ra\\msg/jam", true, "C:\\RA\\MSG/JAM/"},  // the last separator written
      {"c:\\ra\\chit", false, "C:\\RA\\CHIT"},
      {"/srv/door/vdc%.log", false, "/SRV/DOOR/VDC%.LOG"},
      {"d:\\caf\xe9", false, "D:\\CAF\xe9"},  // code page bytes keep their case
  };
  for (const Case& c : cases) {
    std::string text = c.typed;
    ApplyPathRules(text, c.directory);
    EXPECT_EQ(text, c.stored) << c.typed;
  }
  // Forty letters end in no separator, so one is added: 40 + 1 = 41.
  std::string full(40, 'd');
  ApplyPathRules(full, true);
  EXPECT_EQ(full.size(), 41u);  // its slot holds 41 characters and the NUL
}

TEST(SetupPathsTest, UpperCasedPathsStillResolve) {
  veldc::testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "bbs" / "door");
  setenv("VELDC_DRIVE_C", dir.str().c_str(), 1);
  std::string host = dir.str() + "/bbs/door";
  std::string drive = "c:\\bbs\\door";
  for (std::string* text : {&host, &drive}) {
    ApplyPathRules(*text, true);
    EXPECT_TRUE(PathResolves(*text, true)) << *text;
    EXPECT_TRUE(PathResolves(*text + "ACTIVE10.DAT", false)) << *text;
  }
  EXPECT_FALSE(PathResolves("C:\\NOWHERE\\", true));
  EXPECT_FALSE(PathResolves("C:\\NOWHERE\\ACTIVE10.DAT", false));
  unsetenv("VELDC_DRIVE_C");
  EXPECT_FALSE(PathResolves(drive, true));  // an unmapped drive
  EXPECT_TRUE(PathResolves("", true));
  EXPECT_TRUE(PathResolves("ACTIVE10.DAT", false));  // beside the door
  EXPECT_EQ(InDirectory("C:\\DOOR\\", "ACCESS.DAT"), "C:\\DOOR\\ACCESS.DAT");
  EXPECT_EQ(InDirectory("/srv/door", "ACCESS.DAT"), "/srv/door/ACCESS.DAT");
  EXPECT_EQ(InDirectory("C:", "ACCESS.DAT"), "C:ACCESS.DAT");
  EXPECT_EQ(InDirectory("", "ACCESS.DAT"), "ACCESS.DAT");
}

}  // namespace
}  // namespace veldc::setup
