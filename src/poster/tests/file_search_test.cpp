/*
 * Checks the wildcard search on real directories, and how relative names become full paths.
 * FoundPaths runs a search in its proper order, FindFirst, then Found before each FoundPath, then
 * FindNext, and hands the collected paths to the tests.
 */
#include "poster/file_search.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/path.h"
#include "test_support.h"

namespace veldc::poster {
namespace {

using testing::TempDir;

std::vector<std::string> FoundPaths(const std::string& pattern) {
  std::vector<std::string> paths;
  FileSearch search;
  for (search.FindFirst(pattern); search.Found(); search.FindNext())
    paths.push_back(search.FoundPath());
  // A search that has run out must also give an empty name.
  EXPECT_EQ(search.FoundName(), "");
  return paths;
}

TEST(FileSearchTest, FindsMatchingPlainFilesInNameOrder) {
  TempDir dir;
  // The files are created out of name order; ".hidden.tmp" and the directory "d.tmp" fit "*.TMP"
  // by name but must not be found.
  for (const char* name : {"b.tmp", "A.TMP", ".hidden.tmp", "c.txt", "VELDCHIT.007"})
    testing::WriteFile(dir / name, "x");
  std::filesystem::create_directory(dir / "d.tmp");
  const std::string base = dir.str() + "/";
  EXPECT_EQ(FoundPaths(dir / "*.TMP"), (std::vector<std::string>{base + "A.TMP", base + "b.tmp"}));
  // The path carries the name as stored on disk, not as typed in the pattern.
  EXPECT_EQ(FoundPaths(dir / "veldchit.007"), (std::vector<std::string>{base + "VELDCHIT.007"}));
  EXPECT_EQ(FoundPaths(dir / "*.ZIP"), std::vector<std::string>{});
  EXPECT_EQ(FoundPaths(dir / "nodir/*.*"), std::vector<std::string>{});
}

TEST(FileSearchTest, ReadOnlyFilesAreFound) {
  TempDir dir;
  testing::WriteFile(dir / "RO.TMP", "x");
  std::filesystem::permissions(dir / "RO.TMP", std::filesystem::perms::owner_read);
  EXPECT_EQ(FoundPaths(dir / "*.tmp").size(), 1u);
}

TEST(FileSearchTest, RelativePatternsAreExpandedFromTheCurrentDirectory) {
  TempDir dir;
  testing::WriteFile(dir / "VELDCHIT.TMP", "x");
  std::string saved = platform::CurrentDirectory();
  ASSERT_EQ(platform::ChangeDirectory(dir.str()), 0);
  std::vector<std::string> found = FoundPaths("VELDCHIT.TMP");
  // Goes back before the results are checked: a failed ASSERT returns at once and would leave
  // later tests in the temporary directory.
  ASSERT_EQ(platform::ChangeDirectory(saved), 0);
  ASSERT_EQ(found.size(), 1u);
  // Compares canonical paths, as the current directory may be spelled differently when links are
  // involved.
  EXPECT_EQ(std::filesystem::canonical(found[0]), std::filesystem::canonical(dir / "VELDCHIT.TMP"));
  EXPECT_EQ(ExpandPath("/abs/x.tmp"), "/abs/x.tmp");
  EXPECT_EQ(ExpandPath("C:\\X\\Y.TMP"), "C:\\X\\Y.TMP");
}

}  // namespace
}  // namespace veldc::poster
