#include "platform/file_identity.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace veldc::platform {
namespace {

using veldc::testing::TempDir;
using veldc::testing::WriteFile;

TEST(FileIdentityTest, TellsTheOpenFileFromOneCreatedUnderItsName) {
  TempDir dir;
  const std::string path = dir / "REFUND.TXT";
  WriteFile(path, "first");
  File file;
  EXPECT_FALSE(NamesOpenFile(file, path));  // nothing open
  ASSERT_EQ(file.Open(path, {Access::kReadWrite, Share::kDenyWrite}), 0);
  EXPECT_TRUE(NamesOpenFile(file, path));
  EXPECT_TRUE(NamesOpenFile(file, dir / "refund.txt"));  // the name as DOS writes it

  ASSERT_EQ(RemoveFile(path), 0);
  EXPECT_FALSE(NamesOpenFile(file, path));
  WriteFile(path, "second");
  EXPECT_FALSE(NamesOpenFile(file, path));

  File renewed;
  ASSERT_EQ(renewed.Open(path, {Access::kRead, Share::kDenyNone}), 0);
  EXPECT_TRUE(NamesOpenFile(renewed, path));
}

// A name as written is one look; another spelling, a link or a missing name are told
// apart without confusing one file with another.
TEST(FileIdentityTest, NamesLeadToTheirFileAsWrittenOrIgnoringCase) {
  TempDir dir;
  WriteFile(dir / "ACCESS.DAT", "options");
  WriteFile(dir / "OTHER.DAT", "other");
  std::filesystem::create_symlink(dir / "ACCESS.DAT", dir / "LINK.DAT");
  std::filesystem::create_directory(dir / "SUB");
  const FileIdentity access = IdentityAsWritten(dir / "ACCESS.DAT");
  ASSERT_TRUE(access.exists);
  EXPECT_TRUE(access.regular);

  struct Case {
    std::string name;
    bool asWritten;  // exists exactly so
    bool found;      // exists in some spelling
    bool isAccess;   // leads to ACCESS.DAT
    bool directory;
  } cases[] = {
      {"ACCESS.DAT", true, true, true, false},  {"access.dat", false, true, true, false},
      {"LINK.DAT", true, true, true, false},    {"link.dat", false, true, true, false},
      {"OTHER.DAT", true, true, false, false},  {"SUB", true, true, false, true},
      {"NONE.DAT", false, false, false, false}, {"NODIR/X.DAT", false, false, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string path = dir / k.name;
    const FileIdentity written = IdentityAsWritten(path);
    const FileIdentity found = IdentityOf(path);
    EXPECT_EQ(written.exists, k.asWritten);
    EXPECT_EQ(written.missing, !k.asWritten);
    EXPECT_EQ(found.exists, k.found);
    EXPECT_EQ(found.directory, k.directory);
    EXPECT_EQ(found.regular, k.found && !k.directory);
    EXPECT_EQ(SameFileIdentity(found, access), k.isAccess);
  }
  // Nothing is the same as a missing file, not even another missing one.
  EXPECT_FALSE(SameFileIdentity(IdentityOf(dir / "NONE.DAT"), IdentityOf(dir / "NONE.DAT")));

  File file;
  ASSERT_EQ(file.Open(dir / "access.dat", {Access::kRead, Share::kDenyNone}), 0);
  EXPECT_TRUE(SameFileIdentity(IdentityOfOpen(file), access));
  file.Close();
  EXPECT_FALSE(IdentityOfOpen(file).exists);
}

}  // namespace
}  // namespace veldc::platform
