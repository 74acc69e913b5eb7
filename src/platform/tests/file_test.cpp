/*
 * Runs File and the functions that create, rename, remove and replace files against real files,
 * expecting DOS error codes instead of errno values. Each test that touches the disk has a
 * temporary directory of its own, so none depends on another. Some remove or replace a name while
 * a File is open on it, or open one file twice, to show that contents and times follow the open
 * file and that appending follows its current end. The last two tests check plain conversions and
 * need no files.
 */
#include "platform/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/path.h"
#include "test_support.h"

namespace veldc::platform {
namespace {

using veldc::testing::Exists;
using veldc::testing::ReadFile;
using veldc::testing::TempDir;
using veldc::testing::WriteFile;

TEST(FileTest, OpenCodesForMissingFilesAndDirectories) {
  TempDir dir;
  File f;
  // A missing last part and a missing directory on the way give different codes. The same File is
  // used for every attempt, so a failed open must leave it fit for another.
  EXPECT_EQ(f.Open(dir / "NONE.DAT", {}), kDosFileNotFound);
  EXPECT_EQ(f.Open(dir / "NODIR/NONE.DAT", {}), kDosPathNotFound);
  EXPECT_EQ(f.Open(dir.str(), {}), kDosAccessDenied);
  WriteFile(dir / "A.DAT", "x");
  EXPECT_EQ(f.Open(dir / "A.DAT", {Access::kReadWrite, Share::kDenyNone, Create::kExclusive}),
            kDosFileExists);
}

TEST(FileTest, ReadWriteSeekSizeAppend) {
  TempDir dir;
  File f;
  ASSERT_EQ(f.Open(dir / "X.DAT", {Access::kReadWrite, Share::kDenyNone, Create::kIfMissing}), 0);
  ASSERT_EQ(f.Write("hello world", 11), 0);
  int64_t size = 0;
  ASSERT_EQ(f.Size(&size), 0);
  EXPECT_EQ(size, 11);
  // The write left the position at 11, so without this the read would find nothing.
  ASSERT_EQ(f.Seek(6), 0);
  char buf[16] = {};
  size_t got = 0;
  ASSERT_EQ(f.Read(buf, sizeof buf, &got), 0);
  EXPECT_EQ(std::string(buf, got), "world");
  // Reading at the end is a success with zero bytes, not an error; callers have to look at the
  // count.
  ASSERT_EQ(f.Read(buf, sizeof buf, &got), 0);
  EXPECT_EQ(got, 0u);
  f.Close();

  File app;
  ASSERT_EQ(app.Open(dir / "X.DAT", {Access::kReadWrite, Share::kDenyNone, Create::kNo, true}), 0);
  ASSERT_EQ(app.Seek(0), 0);
  ASSERT_EQ(app.Write("!", 1), 0);  // appended whatever the position
  app.Close();
  EXPECT_EQ(ReadFile(dir / "X.DAT"), "hello world!");
}

// Positions past 2 GiB and past 4 GiB, where a 32-bit host offset would turn negative
// or wrap: the bytes land there and read back, and the size says so (a sparse file).
TEST(FileTest, PositionsBeyondTwoAndFourGiB) {
  TempDir dir;
  File f;
  ASSERT_EQ(f.Open(dir / "BIG.DAT", {Access::kReadWrite, Share::kDenyNone, Create::kIfMissing}), 0);
  // One byte past 2 GiB and two bytes past 4 GiB: cut to 32 bits, the second would land at offset
  // 2.
  for (int64_t at : {int64_t{0x80000001}, int64_t{0x100000002}}) {
    ASSERT_EQ(f.Seek(at), 0) << at;
    ASSERT_EQ(f.Write("far", 3), 0) << at;
    EXPECT_EQ(f.Position(), at + 3);
    int64_t size = 0;
    ASSERT_EQ(f.Size(&size), 0);
    EXPECT_EQ(size, at + 3);
    // Starting one byte early takes in the last zero of the gap, which proves the text begins
    // exactly at the position asked for.
    ASSERT_EQ(f.Seek(at - 1), 0);
    char buf[8] = {};
    size_t got = 0;
    ASSERT_EQ(f.Read(buf, sizeof buf, &got), 0);
    EXPECT_EQ(std::string(buf, got), std::string("\0far", 4)) << at;
  }
  int64_t end = 0;
  ASSERT_EQ(f.SeekToEnd(&end), 0);
  EXPECT_EQ(end, int64_t{0x100000005});
  // Cuts off both writes, the first of which began one byte further on. The size left is one more
  // than a signed 32-bit number can hold.
  ASSERT_EQ(f.Truncate(int64_t{0x80000000}), 0);
  int64_t size = 0;
  ASSERT_EQ(f.Size(&size), 0);
  EXPECT_EQ(size, int64_t{0x80000000});
  f.Close();
  EXPECT_EQ(std::filesystem::file_size(dir / "BIG.DAT"), 0x80000000u);
}

TEST(FileTest, ReadsAndWritesMeetAtTheSamePositionWhateverTheirOrder) {
  TempDir dir;
  File f;
  ASSERT_EQ(f.Open(dir / "P.DAT", {Access::kReadWrite, Share::kDenyNone, Create::kIfMissing}), 0);
  char buf[8] = {};
  size_t got = 0;
  ASSERT_EQ(f.Write("abcdef", 6), 0);
  ASSERT_EQ(f.Seek(2), 0);
  ASSERT_EQ(f.Read(buf, 2, &got), 0);
  EXPECT_EQ(std::string(buf, got), "cd");
  // The read began at 2 and took two bytes, so this replaces "ef" at 4 and ends at 6.
  ASSERT_EQ(f.Write("XY", 2), 0);  // where the read stopped
  EXPECT_EQ(f.Position(), 6);
  ASSERT_EQ(f.Seek(8), 0);  // past the end: the gap reads as zeros
  // Lands at offset 8, leaving bytes 6 and 7 as the gap and making the file nine bytes long.
  ASSERT_EQ(f.Write("Z", 1), 0);
  int64_t end = 0;
  ASSERT_EQ(f.SeekToEnd(&end), 0);
  EXPECT_EQ(end, 9);
  ASSERT_EQ(f.Seek(0), 0);
  char all[16] = {};
  ASSERT_EQ(f.Read(all, sizeof all, &got), 0);
  EXPECT_EQ(std::string(all, got), std::string("abcdXY\0\0Z", 9));
  EXPECT_EQ(f.Position(), 9);
  f.Close();

  // Appending: the position is the end after each write, whoever else wrote meanwhile.
  File a, b;
  const OpenMode append{Access::kReadWrite, Share::kDenyNone, Create::kNo, true};
  ASSERT_EQ(a.Open(dir / "P.DAT", append), 0);
  ASSERT_EQ(b.Open(dir / "P.DAT", append), 0);
  ASSERT_EQ(a.Write("1", 1), 0);
  ASSERT_EQ(b.Write("22", 2), 0);
  EXPECT_EQ(a.Position(), 10);
  EXPECT_EQ(b.Position(), 12);
  // The file went from 9 bytes to 10 and then, through the other open, to 12, so this byte makes
  // 13; counting only its own writes would give 11.
  ASSERT_EQ(a.Write("3", 1), 0);
  EXPECT_EQ(a.Position(), 13);
  EXPECT_EQ(ReadFile(dir / "P.DAT"), std::string("abcdXY\0\0Z1223", 13));
}

TEST(FileTest, APipeIsReadAndWrittenInOrder) {
  TempDir dir;
  const std::string fifo = dir / "PIPE";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  File writer, reader;
  // Open for reading and writing, the reading end does not wait for a writer.
  ASSERT_EQ(reader.Open(fifo, {Access::kReadWrite, Share::kCompatibility, Create::kNo}), 0);
  // Opening a pipe for writing needs a reader, which is why the reading end was opened first.
  ASSERT_EQ(writer.Open(fifo, {Access::kWrite, Share::kCompatibility, Create::kNo}), 0);
  ASSERT_EQ(writer.Write("one", 3), 0);
  ASSERT_EQ(writer.Seek(100), 0);  // a pipe has no positions: the bytes follow on
  ASSERT_EQ(writer.Write("two", 3), 0);
  char buf[8] = {};
  size_t got = 0;
  // Asks for just the six bytes already in the pipe, so it has nothing to wait for.
  ASSERT_EQ(reader.Read(buf, 6, &got), 0);
  EXPECT_EQ(std::string(buf, got), "onetwo");
}

TEST(FileTest, ANewNameIsTakenAsWrittenInADirectoryFoundInAnyCase) {
  TempDir dir;
  std::filesystem::create_directories(dir / "Net");
  File f;
  std::string unique;
  // The directory is found as "Net" although asked for as "NET"; the checks below look for the
  // files under the existing spelling.
  ASSERT_EQ(CreateUniqueFile(dir / "NET", &f, &unique), 0);
  f.Close();
  EXPECT_TRUE(testing::Exists(dir / ("Net/" + NamePart(unique))));
  EXPECT_EQ(RenameFileToNewName(unique, dir / "NET/2.msg"), 0);
  EXPECT_TRUE(testing::Exists(dir / "Net/2.msg"));
  testing::WriteFile(dir / "Net/3.msg", "kept");
  testing::WriteFile(dir / "Net/X", "x");
  // The source is found in another case, but an existing target refuses the rename and keeps its
  // contents.
  EXPECT_EQ(RenameFileToNewName(dir / "net/x", dir / "net/3.msg"), kDosFileExists);
  EXPECT_EQ(testing::ReadFile(dir / "Net/3.msg"), "kept");
  EXPECT_EQ(RenameFileToNewName(dir / "net/x", dir / "none/3.msg"), kDosPathNotFound);
}

TEST(FileTest, UniqueFilesRenameAndRemove) {
  TempDir dir;
  File f;
  std::string a, b;
  ASSERT_EQ(CreateUniqueFile(dir.str(), &f, &a), 0);
  f.Close();
  ASSERT_EQ(CreateUniqueFile(dir.str(), &f, &b), 0);
  f.Close();
  EXPECT_NE(a, b);
  // The part after the last slash, which has to be eight characters long.
  EXPECT_EQ(a.substr(a.find_last_of("/") + 1).size(), 8u);
  EXPECT_TRUE(FileExists(a));
  // The file created under b still exists, empty, so the rename succeeds only after it has been
  // removed.
  EXPECT_EQ(RenameFile(a, b), kDosFileExists);  // never replaces
  EXPECT_EQ(RemoveFile(b), 0);
  EXPECT_EQ(RenameFile(a, b), 0);
  EXPECT_FALSE(FileExists(a));
  EXPECT_EQ(RemoveFile(a), kDosFileNotFound);
}

TEST(FileTest, ModifiedTimeIsThatOfTheOpenFile) {
  TempDir dir;
  WriteFile(dir / "OLD.DAT", "x");
  const int64_t then = 1000000000;  // 2001-09-09 01:46:40 UTC
  std::filesystem::last_write_time(
      dir / "OLD.DAT",
      std::chrono::file_clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{then}}));
  File f;
  int64_t modified = -1;
  // Nothing is open yet, so there is no file to ask.
  EXPECT_EQ(f.ModifiedTime(&modified), kDosBadHandle);
  ASSERT_EQ(f.Open(dir / "OLD.DAT", {Access::kReadWrite, Share::kDenyAll}), 0);
  ASSERT_EQ(f.ModifiedTime(&modified), 0);
  EXPECT_EQ(modified, then);
  // Still the open file's time once its name is gone, and a write moves it to now.
  ASSERT_EQ(RemoveFile(dir / "OLD.DAT"), 0);
  ASSERT_EQ(f.Write("y", 1), 0);
  ASSERT_EQ(f.ModifiedTime(&modified), 0);
  // The window leaves room for a slow run and coarse file times, yet the time set above lies far
  // outside it.
  EXPECT_GE(modified, UnixTimeNow() - 60);
  EXPECT_LE(modified, UnixTimeNow() + 1);
}

TEST(FileTest, ReplaceTakesTheExistingNameWhateverItsCase) {
  TempDir dir;
  WriteFile(dir / "users.dat", "old");
  WriteFile(dir / "NEW.TMP", "new");
  File held;  // an open of the old file keeps reading the old file
  // Open with deny-all, which must not keep the replacement from going through.
  ASSERT_EQ(held.Open(dir / "USERS.DAT", {Access::kRead, Share::kDenyAll}), 0);
  // The target is asked for in capitals but exists in small letters, and the new contents must
  // take over that existing name.
  const Replacement replaced = ReplaceFile(dir / "NEW.TMP", dir / "USERS.DAT");
  ASSERT_EQ(replaced.error, 0);
  EXPECT_TRUE(replaced.replaced);
  EXPECT_EQ(ReadFile(dir / "users.dat"), "new");
  EXPECT_FALSE(Exists(dir / "NEW.TMP"));
  EXPECT_FALSE(Exists(dir / "USERS.DAT"));  // no second name beside the old one
  char buf[8] = {};
  size_t got = 0;
  // The earlier open still reaches the old contents, although the name now leads to the new file.
  ASSERT_EQ(held.Read(buf, sizeof buf, &got), 0);
  EXPECT_EQ(std::string(buf, got), "old");
  const Replacement missing = ReplaceFile(dir / "NONE.TMP", dir / "OTHER.DAT");
  EXPECT_EQ(missing.error, kDosFileNotFound);
  EXPECT_FALSE(missing.replaced);
  WriteFile(dir / "A.TMP", "a");
  // With no file under the target name in any case, the name is used as given.
  ASSERT_EQ(ReplaceFile(dir / "A.TMP", dir / "FRESH.DAT").error, 0);
  EXPECT_EQ(ReadFile(dir / "FRESH.DAT"), "a");
}

TEST(FileTest, ErrnoMapping) {
  // The DOS codes are written as numbers, so the test pins the values themselves and not just the
  // constants' names.
  struct Case {
    int err;
    int dos;
  } cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4},  {EACCES, 5}, {EBADF, 6},
               {ENOMEM, 8}, {EAGAIN, 33}, {ENOSPC, 39}, {EEXIST, 80}};
  for (const Case& c : cases) EXPECT_EQ(DosErrorFromErrno(c.err), c.dos) << c.err;
}

TEST(FileTest, DosOpenModeBytes) {
  // The low digit of the byte holds the access and the high digit the sharing: 0x42 is access 2,
  // read and write, with sharing 4, deny none. Sharing 2 denies writing, 1 denies all and 0 is
  // compatibility mode.
  OpenMode m = OpenModeFromDos(0x40);
  EXPECT_EQ(m.access, Access::kRead);
  EXPECT_EQ(m.share, Share::kDenyNone);
  m = OpenModeFromDos(0x42);
  EXPECT_EQ(m.access, Access::kReadWrite);
  EXPECT_EQ(m.share, Share::kDenyNone);
  m = OpenModeFromDos(0x22);
  EXPECT_EQ(m.access, Access::kReadWrite);
  EXPECT_EQ(m.share, Share::kDenyWrite);
  m = OpenModeFromDos(0x12);
  EXPECT_EQ(m.share, Share::kDenyAll);
  m = OpenModeFromDos(0x02);
  EXPECT_EQ(m.share, Share::kCompatibility);
}

}  // namespace
}  // namespace veldc::platform
