#include "platform/file_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>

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

TEST(FileIdentityTest, EveryChangeOfADirectorysNamesChangesItsStamp) {
  TempDir dir;
  WriteFile(dir / "2.msg", "text");
  const ChangeStamp first = StampOf(dir.str());
  if (!first.valid) GTEST_SKIP() << "the temporary directory's file system keeps no usable times";
  EXPECT_TRUE(SameStamp(first, StampOf(dir.str())));
  EXPECT_TRUE(SameStamp(first, StampOf(dir.str() + "/")));
  // Writing into a file or touching it leaves the directory as it was; a touch after the
  // file's times were looked at comes later than the directory's last change.
  WriteFile(dir / "2.msg", "other text");
  StampOf(dir / "2.msg");
#ifdef _WIN32
  EXPECT_EQ(TouchFile(dir / "2.msg"), 1);  // the caller's clock is not the file system's
#else
  ASSERT_EQ(TouchFile(dir / "2.msg"), 0);
  EXPECT_TRUE(StampAfter(StampOf(dir / "2.msg"), first));
#endif
  EXPECT_TRUE(SameStamp(first, StampOf(dir.str())));

  const std::pair<const char*, std::function<void()>> changes[] = {
      {"create", [&] { WriteFile(dir / "3.msg", ""); }},
      {"delete", [&] { std::filesystem::remove(dir / "3.msg"); }},
      {"rename", [&] { std::filesystem::rename(dir / "2.msg", dir / "4.msg"); }},
      {"subdirectory", [&] { std::filesystem::create_directory(dir / "sub"); }},
  };
  ChangeStamp before = first;
  for (const auto& [what, change] : changes) {
    change();
    const ChangeStamp after = StampOf(dir.str());
    EXPECT_FALSE(SameStamp(before, after)) << what;
    EXPECT_TRUE(StampAfter(after, before)) << what;
    before = after;
  }
  // Another directory is never the same, and nothing has no stamp.
  TempDir other;
  EXPECT_FALSE(SameStamp(before, StampOf(other.str())));
  EXPECT_FALSE(StampOf(dir / "missing").valid);
}

}  // namespace
}  // namespace veldc::platform
