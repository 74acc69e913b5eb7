#include "platform/file_identity.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace veldc::platform
