/*
 * Runs the file helpers on real files, each test in a temporary directory of its own. Helpers that
 * return a code give 0 for success, and the tests read the bytes back to see what a call really
 * left on disk. Several names are spelled in another case on purpose, because lookups must find a
 * file whatever its case.
 */
#include "poster/file_ops.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace veldc::poster {
namespace {

using testing::TempDir;

TEST(FileOpsTest, ExistenceAndSize) {
  TempDir dir;
  testing::WriteFile(dir / "A.TXT", "12345");
  EXPECT_TRUE(FileExists(dir / "A.TXT"));
  EXPECT_TRUE(FileExists(dir / "a.txt"));  // any case
  EXPECT_EQ(FileSizeOf(dir / "a.TXT"), 5);
  EXPECT_FALSE(FileExists(dir / "B.TXT"));
  EXPECT_EQ(FileSizeOf(dir / "B.TXT"), -1);
  EXPECT_FALSE(FileExists(dir.str()));  // a directory is no file
  EXPECT_EQ(FileSizeOf(dir.str()), -1);
}

TEST(FileOpsTest, BlocksAreReadAndWrittenAtOffsets) {
  TempDir dir;
  const std::string name = dir / "lastread.bbs";
  char buf[4] = {};
  EXPECT_EQ(ReadBlockAt(name, buf, 4, 0), kMissingFile);
  EXPECT_FALSE(testing::Exists(name));  // reading opens nothing

  EXPECT_EQ(WriteBlockAt(name, "wxyz", 0, 0), 0);  // no bytes: only creates it
  EXPECT_EQ(testing::ReadFile(name), "");
  EXPECT_EQ(WriteBlockAt(name, "abcd", 4, 0), 0);
  // A write inside the file replaces just its own bytes: "ab" stays in front.
  EXPECT_EQ(WriteBlockAt(name, "XY", 2, 2), 0);
  EXPECT_EQ(testing::ReadFile(name), "abXY");
  EXPECT_EQ(ReadBlockAt(name, buf, 2, 1), 0);
  EXPECT_EQ(std::string(buf, 2), "bX");
  // Two bytes remain from offset 2 and four are asked for, so a short read is an error, not a
  // partial success.
  EXPECT_NE(ReadBlockAt(name, buf, 4, 2), 0);  // past the end
}

TEST(FileOpsTest, ExtendFileGrowsWithZerosAndNeverShrinks) {
  TempDir dir;
  const std::string name = dir / "big.dat";
  ASSERT_EQ(ExtendFile(name, 20001), 0);  // more than two work buffers
  EXPECT_EQ(testing::ReadFile(name), std::string(20001, '\0'));
  // The file is now three bytes long, so extending it to 5 must add exactly two zeros and keep the
  // text.
  testing::WriteFile(name, "abc");
  ASSERT_EQ(ExtendFile(name, 5), 0);
  EXPECT_EQ(testing::ReadFile(name), std::string("abc\0\0", 5));
  ASSERT_EQ(ExtendFile(name, 2), 0);
  EXPECT_EQ(testing::ReadFile(name).size(), 5u);
  EXPECT_NE(ExtendFile(dir / "no/such/dir/x", 10), 0);
}

TEST(FileOpsTest, NewTempFileCreatesAnEmptyFileOfItsOwnInTheDirectory) {
  TempDir dir;
  std::string a = NewTempFile(dir.str());
  std::string b = NewTempFile(dir.str());
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  EXPECT_EQ(std::filesystem::path(a).parent_path(), dir.path());
  EXPECT_EQ(testing::ReadFile(a), "");
  // Failure is reported as an empty name, so callers must test for it before using the result.
  EXPECT_EQ(NewTempFile(dir / "missing"), "");
}

TEST(FileOpsTest, EraseFileReportsWhetherItDeleted) {
  TempDir dir;
  testing::WriteFile(dir / "X.TMP", "x");
  EXPECT_TRUE(EraseFile(dir / "x.tmp"));
  EXPECT_FALSE(testing::Exists(dir / "X.TMP"));
  // The file is already gone, and deleting nothing counts as false.
  EXPECT_FALSE(EraseFile(dir / "x.tmp"));
}

}  // namespace
}  // namespace veldc::poster
