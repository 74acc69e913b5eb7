// Files, paths and directory search on Windows.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dir_search.h"
#include "platform/dos_error.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/file_identity.h"
#include "platform/path.h"
#include "test_support.h"

// Last: windows.h would rename the platform layer's ReplaceFile to its own macro.
#include <windows.h>
#undef ReplaceFile

namespace veldc::platform {
namespace {

using veldc::testing::Exists;
using veldc::testing::ReadFile;
using veldc::testing::TempDir;
using veldc::testing::WriteFile;

TEST(Win32FileTest, OpenCodesAndCaseInsensitiveNames) {
  TempDir dir;
  File f;
  // The empty mode asks for no creation, so a missing name fails. Which code comes back depends on
  // what is missing: the last name alone, or a directory on the way to it.
  EXPECT_EQ(f.Open(dir / "NONE.DAT", {}), kDosFileNotFound);
  EXPECT_EQ(f.Open(dir / "NODIR/NONE.DAT", {}), kDosPathNotFound);
  // A directory gives the same code as other refused opens, and only LastDenial tells them apart.
  EXPECT_EQ(f.Open(dir.str(), {}), kDosAccessDenied);
  EXPECT_EQ(f.LastDenial(), Denial::kDirectory);
  WriteFile(dir / "Mixed.Dat", "abc");
  ASSERT_EQ(f.Open(dir / "MIXED.DAT", {}), 0);
  char buf[4] = {};
  size_t got = 0;
  ASSERT_EQ(f.Read(buf, sizeof buf, &got), 0);
  EXPECT_EQ(std::string(buf, got), "abc");
  f.Close();
  // Exclusive creation must fail although the file was made as "Mixed.Dat", since a name in other
  // case is still the same file.
  EXPECT_EQ(f.Open(dir / "mixed.dat", {Access::kReadWrite, Share::kDenyNone, Create::kExclusive}),
            kDosFileExists);
  // A backslash is a separator like a slash.
  std::string backslashed = dir / "mixed.dat";
  for (char& c : backslashed)
    if (c == '/') c = '\\';
  EXPECT_TRUE(FileExists(backslashed));
  EXPECT_TRUE(SameFileIdentity(IdentityOf(backslashed), IdentityOf(dir / "MIXED.DAT")));
}

TEST(Win32FileTest, ReadWriteSeekTruncateAppend) {
  TempDir dir;
  File f;
  ASSERT_EQ(f.Open(dir / "X.DAT", {Access::kReadWrite, Share::kDenyNone, Create::kIfMissing}), 0);
  ASSERT_EQ(f.Write("hello world", 11), 0);
  ASSERT_EQ(f.Seek(6), 0);
  char buf[16] = {};
  size_t got = 0;
  // Sixteen bytes are asked for and five are left after offset 6. A short read at the end is a
  // success, so the count has to be taken from got.
  ASSERT_EQ(f.Read(buf, sizeof buf, &got), 0);
  EXPECT_EQ(std::string(buf, got), "world");
  EXPECT_EQ(f.Position(), 11);
  // The read left the position at 11. Without this seek the "J" would extend the file instead of
  // turning "hello" into "Jello", which the cut to 5 bytes then leaves.
  ASSERT_EQ(f.Seek(0), 0);
  ASSERT_EQ(f.Write("J", 1), 0);
  ASSERT_EQ(f.Truncate(5), 0);
  int64_t size = 0;
  ASSERT_EQ(f.Size(&size), 0);
  EXPECT_EQ(size, 5);
  f.Close();
  EXPECT_EQ(ReadFile(dir / "X.DAT"), "Jello");

  File app;
  ASSERT_EQ(app.Open(dir / "X.DAT", {Access::kReadWrite, Share::kDenyNone, Create::kNo, true}), 0);
  ASSERT_EQ(app.Seek(0), 0);
  ASSERT_EQ(app.Write("!", 1), 0);  // appended whatever the position
  // Five bytes plus the one appended. Had the seek to 0 counted, the position would be 1.
  EXPECT_EQ(app.Position(), 6);
  app.Close();
  EXPECT_EQ(ReadFile(dir / "X.DAT"), "Jello!");

  File trunc;
  ASSERT_EQ(trunc.Open(dir / "X.DAT", {Access::kReadWrite, Share::kDenyWrite, Create::kTruncate}),
            0);
  ASSERT_EQ(trunc.Size(&size), 0);
  EXPECT_EQ(size, 0);
}

TEST(Win32FileTest, RenameNeverReplacesAndReplaceDoes) {
  TempDir dir;
  File f;
  std::string a, b;
  ASSERT_EQ(CreateUniqueFile(dir.str(), &f, &a), 0);
  f.Close();
  ASSERT_EQ(CreateUniqueFile(dir.str(), &f, &b), 0);
  f.Close();
  EXPECT_NE(a, b);
  EXPECT_EQ(NamePart(a).size(), 8u);
  // Both files exist here, so the rename is refused. The same call succeeds once b has been
  // removed.
  EXPECT_EQ(RenameFile(a, b), kDosFileExists);
  EXPECT_EQ(RemoveFile(b), 0);
  EXPECT_EQ(RenameFile(a, b), 0);
  EXPECT_EQ(RemoveFile(a), kDosFileNotFound);
  EXPECT_EQ(RenameFileToNewName(b, dir / "none/3.msg"), kDosPathNotFound);

  WriteFile(dir / "users.dat", "old");
  WriteFile(dir / "NEW.TMP", "new");
  // The target is spelled in other case than the file on disk and must still replace it, using up
  // the source.
  ASSERT_EQ(ReplaceFile(dir / "NEW.TMP", dir / "USERS.DAT").error, 0);
  EXPECT_EQ(ReadFile(dir / "users.dat"), "new");
  EXPECT_FALSE(Exists(dir / "NEW.TMP"));
  const Replacement none = ReplaceFile(dir / "NONE.TMP", dir / "OTHER.DAT");
  EXPECT_EQ(none.error, kDosFileNotFound);
  EXPECT_FALSE(none.replaced);
}

// Wine's rename refuses a target that another handle has open, whatever the semantics
// asked for; Windows 10 replaces it.
bool UnderWine() {
  // ntdll is loaded in every Windows process, so this handle needs no release. Wine's copy exports
  // a function that Windows lacks.
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST(Win32FileTest, AReaderDoesNotStopTheReplaceAndKeepsReadingTheOldFile) {
  if (UnderWine()) GTEST_SKIP() << "Wine cannot rename over a file another handle has open";
  TempDir dir;
  WriteFile(dir / "STOCK.DAT", "old");
  WriteFile(dir / "STOCK.TMP", "new");
  File held;
  ASSERT_EQ(held.Open(dir / "STOCK.DAT", {Access::kRead, Share::kDenyNone}), 0);
  ASSERT_EQ(ReplaceFile(dir / "STOCK.TMP", dir / "STOCK.DAT").error, 0);
  EXPECT_EQ(ReadFile(dir / "STOCK.DAT"), "new");
  // The name now leads to the new file while the handle stays on the old one, so a holder can find
  // out that its file was replaced.
  EXPECT_FALSE(NamesOpenFile(held, dir / "STOCK.DAT"));
  char buf[8] = {};
  size_t got = 0;
  ASSERT_EQ(held.Read(buf, sizeof buf, &got), 0);
  EXPECT_EQ(std::string(buf, got), "old");
}

TEST(Win32PathTest, DriveLettersStandOrAreMapped) {
  TempDir dir;
  WriteFile(dir / "IN.TXT", "x");
  // Unmapped, a drive letter is the host's own.
  UnsetEnv("VELDC_DRIVE_Q");
  EXPECT_EQ(PathAsWritten("Q:\\BBS\\DOOR").path, "Q:/BBS/DOOR");
  // This relies on the host having no such directory on a Q: drive of its own.
  EXPECT_EQ(ResolvePath("Q:\\BBS\\DOOR\\X.DAT").error, kDosPathNotFound);
  SetEnv("VELDC_DRIVE_Q", dir.str() + "\\");
  ResolvedPath r = ResolvePath("q:\\in.txt");
  EXPECT_EQ(r.error, 0);
  EXPECT_TRUE(r.exists);
  EXPECT_TRUE(FileExists("Q:IN.TXT"));
  // ".." is taken by name and never leaves the mapped directory.
  EXPECT_TRUE(FileExists("Q:\\SUB\\..\\IN.TXT"));
  // Climbing above the root is an error. It is not cut back to the root, with or without a
  // mapping.
  EXPECT_EQ(ResolvePath("Q:\\..\\IN.TXT").error, kDosPathNotFound);
  EXPECT_EQ(ResolvePath("C:\\..\\..\\x").error, kDosPathNotFound);
  // SUB is first made here, so the check of "SUB\.." above passed with no such directory on disk.
  EXPECT_EQ(MakeDirectory("Q:\\SUB"), 0);
  EXPECT_EQ(MakeDirectory("Q:\\SUB"), kDosFileExists);
  EXPECT_TRUE(IsDirectory("q:/sub"));
  EXPECT_EQ(MakeDirectory("Q:\\NONE\\SUB"), kDosPathNotFound);
  // The current directory belongs to the whole process, so it is put back for later tests and so
  // that the temporary directory can be removed.
  const std::string before = CurrentDirectory();
  ASSERT_EQ(ChangeDirectory("Q:\\SUB"), 0);
  EXPECT_EQ(AbsoluteHostPath("..\\IN.TXT"), AbsoluteHostPath(dir / "IN.TXT"));
  ASSERT_EQ(ChangeDirectory(before), 0);
  EXPECT_EQ(ChangeDirectory("Q:\\NONE"), kDosPathNotFound);
  UnsetEnv("VELDC_DRIVE_Q");
  EXPECT_FALSE(GetEnv("VELDC_DRIVE_Q").has_value());
}

TEST(Win32PathTest, DirectorySearchFindsRegularVisibleFilesSorted) {
  TempDir dir;
  WriteFile(dir / "B.MSG", "bb");
  WriteFile(dir / "a.msg", "a");
  WriteFile(dir / "C.TXT", "c");
  WriteFile(dir / "NOEXT", "n");
  WriteFile(dir / ".hidden.msg", "h");
  std::filesystem::create_directory(dir / "D.MSG");
  std::vector<DirEntry> found;
  ASSERT_EQ(FindFiles(dir / "*.MSG", kAttrArchive, &found), 0);
  ASSERT_EQ(found.size(), 2u);
  // The order is by character code, capitals first: "B" (0x42) comes before "a" (0x61).
  EXPECT_EQ(found[0].name, "B.MSG");
  EXPECT_EQ(found[0].size, 2);
  EXPECT_EQ(found[1].name, "a.msg");
  EXPECT_NE(found[0].dosDateTime, 0u);
  // The name with a leading dot counts as hidden and joins the two others. A total of 3 and not 5
  // also shows that earlier results are dropped.
  ASSERT_EQ(FindFiles(dir / "*.MSG", kAttrArchive | kAttrHidden, &found), 0);
  EXPECT_EQ(found.size(), 3u);
  std::vector<std::string> names;
  // As in DOS, a pattern without a dot matches just names without an extension.
  ASSERT_EQ(FindFileNames(dir / "*", 0, &names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"NOEXT"});
  // One character before the dot: B.MSG, a.msg and C.TXT fit, while D.MSG is left out as a
  // directory.
  ASSERT_EQ(FindFileNames(dir / "?.*", 0, &names), 0);
  EXPECT_EQ(names.size(), 3u);
  EXPECT_EQ(FindFiles(dir / "NONE/*.*", 0, &found), kDosPathNotFound);
}

}  // namespace
}  // namespace veldc::platform
