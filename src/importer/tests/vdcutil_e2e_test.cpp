// vdcutil as the sysop runs it: the built program in a directory of its own.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "platform/dos_error.h"
#include "platform/file.h"
#include "shared/account_record.h"
#include "shared/ledger_file.h"
#include "test_support.h"

namespace veldc::importer {
namespace {

using platform::Access;
using platform::Create;
using platform::File;
using platform::Share;
using veldc::testing::BinPath;
using veldc::testing::Conversation;
using veldc::testing::Exists;
using veldc::testing::ProcessOptions;
using veldc::testing::ProcessResult;
using veldc::testing::ReadFile;
using veldc::testing::RunInChild;
using veldc::testing::RunProcess;
using veldc::testing::TempDir;
using veldc::testing::WriteFile;

// Each test gets a fixture of its own, and so an empty directory. Put, Get and Has work on that
// directory, and Run starts the program with VELDC naming it, so the tests share no files.
class VdcutilTest : public ::testing::Test {
 protected:
  // Plain CP437 output, the files in dir.
  ProcessOptions Options() const {
    ProcessOptions options;
    options.setEnv = {{"VELDC", dir.str()}, {"LC_ALL", "C"}};
    // The program also reads the lower-case name, so one inherited from the caller's environment
    // is removed.
    options.unsetEnv = {"veldc"};
    return options;
  }
  ProcessResult Run() const { return RunProcess({BinPath("vdcutil")}, "", Options()); }

  void Put(const std::string& name, const std::string& bytes) const {
    WriteFile(dir / name, bytes);
  }
  std::string Get(const std::string& name) const { return ReadFile(dir / name); }
  bool Has(const std::string& name) const { return Exists(dir / name); }

  // What the program printed after its "Running Under" line.
  static std::string AfterEnvironmentLine(const std::string& out) {
    // The text before this line is the banner, and the line itself names the host system, so
    // neither can be compared literally. When it is missing, the whole output is returned behind a
    // note, and the failed comparison then shows what was printed.
    size_t at = out.find("\n\r \xFE Running Under ");
    if (at == std::string::npos) return "(no Running Under line) " + out;
    // Starts one past the match because the match itself begins with a line feed. The line feed
    // found here stays in the result, which is why expected texts begin with "\n\r".
    size_t next = out.find('\n', at + 1);
    return next == std::string::npos ? std::string() : out.substr(next);
  }

  TempDir dir;
};

TEST_F(VdcutilTest, AddsOnlyTheNewIdsOfAList) {
  Put("ACTIVE10.DAT", "1000001\r\n *USED*\r\n");
  Put("USED.ID", "1000000\n");
  // Four lines are read, and 1000001 already stands in the stock, so 3 of 4 are added.
  Put("CHIT10.TXT", "2000001\r\n1000001\r\n2000002\r\n2000003\r\n");
  ProcessResult r = Run();
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(AfterEnvironmentLine(r.output),
            "\n\r \xFE Open Used CHIT ID file for reference"
            "\n\r \xFE Open $10 data file for update"
            "\n\r \xFE Process $10 ID #004"
            "\n\r \xFE Updated 3 of 4 $10 Ids read"
            "\n\r \xFE Updated 0 of 0 $25 Ids read"
            "\n\r\n\r");
  EXPECT_EQ(Get("ACTIVE10.DAT"), "1000001\r\n *USED*\r\n2000001\r\n2000002\r\n2000003\r\n");
  // The list is deleted once its IDs are in the stock, and without a $25 list no $25 stock file is
  // made.
  EXPECT_FALSE(Has("CHIT10.TXT"));
  EXPECT_FALSE(Has("ACTIVE25.DAT"));
  EXPECT_EQ(Get("USED.ID"), "1000000\n");
}

TEST_F(VdcutilTest, ShowsItsBannerAndTheSystemItRunsOn) {
  ProcessResult r = Run();
  // rfind from position 0 can match only at the very start, so this checks that the output begins
  // with the banner's frame.
  EXPECT_EQ(r.output.rfind("\xC9\xCD\xCD", 0), 0u) << r.output;
  EXPECT_NE(
      r.output.find("\xBA           VDCUTIL \xFE VELDCHIT CHIT ID Stock Importer \xFE Version 1.20"
                    "           \xBA\r\n"),
      std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("\r\n\n\r \xFE Running Under Linux "), std::string::npos) << r.output;
  // No screen controls go into a pipe.
  EXPECT_EQ(r.output.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.output.find('\b'), std::string::npos);
}

TEST_F(VdcutilTest, ARedeemedIdIsNotAddedAgain) {
  // The door overwrote the record and wrote the ID to USED.ID.
  Put("ACTIVE10.DAT", " *USED*\r\n1000002\r\n");
  // USED.ID is now the only place that still names 1000001; a merge that looked at the stock alone
  // would bring the redeemed ID back.
  Put("USED.ID", "1000001\n");
  Put("CHIT10.TXT", "1000001\r\n");
  ProcessResult r = Run();
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_NE(r.output.find("\n\r \xFE Updated 0 of 1 $10 Ids read"), std::string::npos) << r.output;
  EXPECT_EQ(Get("ACTIVE10.DAT"), " *USED*\r\n1000002\r\n");
  // A list that adds nothing is still finished work and is deleted.
  EXPECT_FALSE(Has("CHIT10.TXT"));
}

TEST_F(VdcutilTest, CreatesUsedIdAndTheStockFileWhenMissing) {
  Put("CHIT10.TXT", "1000001\r\n");
  ProcessResult r = Run();
  EXPECT_EQ(r.exitStatus, 0);
  // With USED.ID missing there is no line about opening it for reference; it is created empty
  // without a message.
  EXPECT_EQ(AfterEnvironmentLine(r.output),
            "\n\r \xFE Creating $10 data file"
            "\n\r \xFE Process $10 ID #001"
            "\n\r \xFE Updated 1 of 1 $10 Ids read"
            "\n\r \xFE Updated 0 of 0 $25 Ids read"
            "\n\r\n\r");
  EXPECT_TRUE(Has("USED.ID"));
  EXPECT_EQ(Get("USED.ID"), "");
  EXPECT_EQ(Get("ACTIVE10.DAT"), "1000001\r\n");
}

TEST_F(VdcutilTest, MergesBothListsAgainstUsedIdsAndEachOthersStock) {
  // One redeemed ID for each list: 1000009 turns up in the $10 list and 2000009 in the $25 list.
  Put("USED.ID", "1000009\n2000009\n");
  Put("ACTIVE10.DAT", "1000001\r\n");
  Put("CHIT10.TXT", "1000002\r\n1000009\r\n3000003\r\n");
  // 1000001 stands as a $10 ID and 3000003 arrives in both lists: each may be worth
  // only one value.
  Put("CHIT25.TXT", "2000001\r\n2000009\r\n1000001\r\n3000003\r\n");
  // The $10 list adds 1000002 and 3000003 and drops the used 1000009: 2 of 3. The $25 list then
  // adds only 2000001, since 2000009 is used, 1000001 is in the $10 stock and 3000003 has just
  // gone there: 1 of 4. With the lists in the other order, 3000003 would end up as a $25 ID.
  ProcessResult r = Run();
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(AfterEnvironmentLine(r.output),
            "\n\r \xFE Open Used CHIT ID file for reference"
            "\n\r \xFE Open $10 data file for update"
            "\n\r \xFE Process $10 ID #003"
            "\n\r \xFE Creating NEW $25 data file"
            "\n\r \xFE Process $25 ID #004"
            "\n\r \xFE Updated 2 of 3 $10 Ids read"
            "\n\r \xFE Updated 1 of 4 $25 Ids read"
            "\n\r\n\r");
  EXPECT_EQ(Get("ACTIVE10.DAT"), "1000001\r\n1000002\r\n3000003\r\n");
  EXPECT_EQ(Get("ACTIVE25.DAT"), "2000001\r\n");
  EXPECT_FALSE(Has("CHIT10.TXT"));
  EXPECT_FALSE(Has("CHIT25.TXT"));
}

TEST_F(VdcutilTest, ALastLineWithoutLineEndIsAddedAndTheNextImportStartsANewLine) {
  // The last ID ends with the file. Its record still gets CR LF in the stock, so the record of the
  // second run starts on a line of its own.
  Put("CHIT10.TXT", "1000001\r\n1000002");
  ASSERT_EQ(Run().exitStatus, 0);
  EXPECT_EQ(Get("ACTIVE10.DAT"), "1000001\r\n1000002\r\n");
  Put("CHIT10.TXT", "1000003");
  ProcessResult r = Run();
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_NE(r.output.find("\n\r \xFE Updated 1 of 1 $10 Ids read"), std::string::npos) << r.output;
  EXPECT_EQ(Get("ACTIVE10.DAT"), "1000001\r\n1000002\r\n1000003\r\n");
}

TEST_F(VdcutilTest, AStockFileWhoseLastLineIsOpenGetsItsLineEndFirst) {
  // 2000002 has no line end. It must count as known, so the copy in the list is not added, and it
  // must be closed with CR LF before 2000003 is appended; otherwise the two would run together as
  // 20000022000003.
  Put("ACTIVE25.DAT", "2000001\r\n2000002");
  Put("CHIT25.TXT", "2000002\r\n2000003\r\n");
  ASSERT_EQ(Run().exitStatus, 0);
  EXPECT_EQ(Get("ACTIVE25.DAT"), "2000001\r\n2000002\r\n2000003\r\n");
}

TEST_F(VdcutilTest, LineEndsDoNotHideAnIdAlreadyKnown) {
  // The same IDs written with other line ends than the list's.
  Put("ACTIVE10.DAT", "1000001\n *USED*\n");
  // The $25 stock counts as known for a $10 list too, even when its only line is open.
  Put("ACTIVE25.DAT", "1000004");
  Put("USED.ID", "1000002\r\n1000003");
  // 1000001 is in the $10 stock, 1000002 and 1000003 are in USED.ID and 1000004 is in the $25
  // stock, each with a different line end or none, which leaves 1000005 as the one new ID of 5.
  Put("CHIT10.TXT", "1000001\r\n1000002\n1000003\r\n1000004\n1000005");
  ProcessResult r = Run();
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_NE(r.output.find("\n\r \xFE Updated 1 of 5 $10 Ids read"), std::string::npos) << r.output;
  // The new record gets CR LF even in a file that uses LF; the lines already there are not
  // rewritten.
  EXPECT_EQ(Get("ACTIVE10.DAT"), "1000001\n *USED*\n1000005\r\n");
}

TEST_F(VdcutilTest, AnLfOnlyListWithMalformedLinesAddsOnlyWholeIds) {
  // Seven lines: two IDs added, three lines skipped as too short, too long or holding a letter,
  // one blank line and one repeated ID. The last two count as read, but neither as added nor as
  // skipped.
  Put("CHIT10.TXT", "1000001\n\n12345\n12345678\n12a4567\n1000001\n1000002\n");
  ProcessResult r = Run();
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(AfterEnvironmentLine(r.output),
            "\n\r \xFE Creating $10 data file"
            "\n\r \xFE Process $10 ID #007"
            "\n\r \xFE Skipped 3 line(s) of CHIT10.TXT that hold no 7-digit ID"
            "\n\r \xFE The skipped lines are kept in CHIT10.BAD"
            "\n\r \xFE Updated 2 of 7 $10 Ids read"
            "\n\r \xFE Updated 0 of 0 $25 Ids read"
            "\n\r\n\r");
  EXPECT_EQ(Get("ACTIVE10.DAT"), "1000001\r\n1000002\r\n");
  EXPECT_FALSE(Has("CHIT10.TXT"));
  // Kept lines are written with CR LF although the list used LF.
  EXPECT_EQ(Get("CHIT10.BAD"), "12345\r\n12345678\r\n12a4567\r\n");
}

// A list from another system loses nothing: its IDs reach the stock and what is no ID
// is added to the BAD file, after what an earlier run kept there.
TEST_F(VdcutilTest, ListsFromOtherSystemsLoseNoLine) {
  struct Case {
    const char* name;
    // A list with NUL bytes is built with an explicit length, because a plain literal would end at
    // the first NUL. The literals are split after a hex escape because a digit right behind it
    // would be read as part of the escape.
    std::string list;
    std::string stock;
    // In the UTF-16 case the CR is followed by a NUL and not by LF, so it ends a line alone. The 8
    // bytes make three lines: FF FE '2' NUL, then NUL, then NUL again. None is an ID, so each is
    // kept with CR LF, 12 bytes in all.
    std::string bad;
  } cases[] = {
      {"CR only", "2000001\r2000002\r", "2000001\r\n2000002\r\n", "old\r\n"},
      {"byte-order mark and trailing blanks",
       "\xEF\xBB\xBF"
       "2000001 \r\n2000002\t\n",
       "2000001\r\n2000002\r\n", "old\r\n"},
      {"UTF-16",
       std::string("\xFF\xFE"
                   "2\0\r\0\n\0",
                   8),
       "",
       "old\r\n" + std::string("\xFF\xFE"
                               "2\0\r\n\0\r\n\0\r\n",
                               12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases use the same IDs, so a stock file left from the case before would make them known
    // and nothing would be added.
    std::filesystem::remove(dir / "ACTIVE25.DAT");
    // Text from an earlier run, which has to stay in front of whatever this run adds.
    Put("CHIT25.BAD", "old\r\n");
    Put("CHIT25.TXT", c.list);
    ProcessResult r = Run();
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    // A stock file that was not created compares as empty, so the UTF-16 case, which adds no ID,
    // holds with or without the file.
    EXPECT_EQ(Has("ACTIVE25.DAT") ? Get("ACTIVE25.DAT") : "", c.stock);
    EXPECT_FALSE(Has("CHIT25.TXT"));
    EXPECT_EQ(Get("CHIT25.BAD"), c.bad);
  }
}

// When the BAD file cannot be written the list stays, so its lines are not lost.
TEST_F(VdcutilTest, AListWhoseSkippedLinesCannotBeKeptStays) {
  Put("CHIT10.TXT", "1000001\r\nbad\r\n");
  // A directory under that name makes every attempt to open the file for writing fail.
  std::filesystem::create_directory(dir / "CHIT10.BAD");
  ProcessResult r = Run();
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.output.find("\n\r \xFE Unable to write CHIT10.BAD ("), std::string::npos) << r.output;
  // The list stays whole, its good ID included, though that ID is already in the stock. A later
  // run finds 1000001 known, so keeping the list does not add it twice.
  EXPECT_EQ(Get("CHIT10.TXT"), "1000001\r\nbad\r\n");
  EXPECT_EQ(Get("ACTIVE10.DAT"), "1000001\r\n");
}

// A stock file the host refuses is no other program's hold: it is reported at once
// with its reason, not waited on.
TEST_F(VdcutilTest, AStockFileTheHostRefusesIsReportedAtOnce) {
  std::filesystem::create_directory(dir / "ACTIVE10.DAT");
  Put("CHIT10.TXT", "1000001\r\n");
  auto start = std::chrono::steady_clock::now();
  ProcessResult r = Run();
  // Fails when the run treats the refusal as a sharing conflict and keeps trying for longer than
  // this.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.output.find("in use by another program"), std::string::npos) << r.output;
  EXPECT_NE(
      r.output.find("\n\r \xFE Unable to open ACTIVE10.DAT (is a directory), CHIT10.TXT kept"),
      std::string::npos)
      << r.output;
  EXPECT_EQ(Get("CHIT10.TXT"), "1000001\r\n");
}

TEST_F(VdcutilTest, NoListMeansNoWorkDone) {
  Put("ACTIVE10.DAT", "1000001\r\n");
  ProcessResult r = Run();
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(AfterEnvironmentLine(r.output), "\n\r \xFE No Work Done\n\r\n\r");
  EXPECT_EQ(Get("ACTIVE10.DAT"), "1000001\r\n");
  EXPECT_FALSE(Has("ACTIVE25.DAT"));
  // USED.ID is created even when there is no list, while a missing stock file is left missing.
  EXPECT_TRUE(Has("USED.ID"));
}

TEST_F(VdcutilTest, FindsItsDirectoryThroughTheEnvironment) {
  // Holds a list of its own, so a run that picks the wrong directory finds work there and gives
  // itself away.
  TempDir elsewhere;  // the directory the program is started in
  WriteFile(elsewhere / "CHIT10.TXT", "9000001\r\n");
  struct Case {
    const char* name;
    std::map<std::string, std::string> set;
    std::vector<std::string> unset;
    bool usesDir;  // else the current directory
    const char* line;
  } cases[] = {
      {"VELDC", {{"VELDC", dir.str()}}, {"veldc"}, true, nullptr},
      {"veldc", {{"veldc", dir.str()}}, {"VELDC"}, true, nullptr},
      {"VELDC first", {{"VELDC", dir.str()}, {"veldc", elsewhere.str()}}, {}, true, nullptr},
      {"drive letter", {{"VELDC", "X:\\"}, {"VELDC_DRIVE_X", dir.str()}}, {"veldc"}, true, nullptr},
      {"neither",
       {},
       {"VELDC", "veldc"},
       false,
       "\n\r \xFE No Environment found, use default directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both lists are written anew for each case, since every run deletes the one it imports.
    Put("CHIT10.TXT", "1000001\r\n");
    WriteFile(elsewhere / "CHIT10.TXT", "9000001\r\n");
    ProcessOptions options;
    options.workingDirectory = elsewhere.str();
    options.setEnv = c.set;
    options.setEnv["LC_ALL"] = "C";
    options.unsetEnv = c.unset;
    ProcessResult r = RunProcess({BinPath("vdcutil")}, "", options);
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    // The used directory must have lost its list and gained a stock file; the other must show
    // neither change.
    const TempDir& used = c.usesDir ? dir : elsewhere;
    const TempDir& untouched = c.usesDir ? elsewhere : dir;
    EXPECT_FALSE(Exists(used / "CHIT10.TXT"));
    EXPECT_TRUE(Exists(used / "ACTIVE10.DAT"));
    EXPECT_TRUE(Exists(untouched / "CHIT10.TXT"));
    EXPECT_FALSE(Exists(untouched / "ACTIVE10.DAT"));
    if (c.line != nullptr) {
      EXPECT_NE(r.output.find(c.line), std::string::npos) << r.output;
    }
    // Clears both directories for the next case. The last case expects no stock file in dir, where
    // the cases before it have made one. Removing a file that is not there does no harm.
    std::remove((dir / "ACTIVE10.DAT").c_str());
    std::remove((elsewhere / "ACTIVE10.DAT").c_str());
  }
}

TEST_F(VdcutilTest, AMissingDirectoryIsReportedAndNothingIsImported) {
  TempDir start;
  // A list in the current directory, which must not be taken as a fallback when VELDC names a
  // directory that does not exist.
  WriteFile(start / "CHIT10.TXT", "1000001\r\n");
  ProcessOptions options = Options();
  options.workingDirectory = start.str();
  // Replaces the valid directory that Options() has set.
  options.setEnv["VELDC"] = dir / "NOSUCH";
  ProcessResult r = RunProcess({BinPath("vdcutil")}, "", options);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(AfterEnvironmentLine(r.output),
            "\n\r \xFE Directory " + (dir / "NOSUCH") + " not found, no list imported\n\r\n\r");
  EXPECT_TRUE(Exists(start / "CHIT10.TXT"));
  EXPECT_FALSE(Exists(start / "ACTIVE10.DAT"));
  // Even USED.ID, which a run without lists would create, is not made.
  EXPECT_FALSE(Exists(start / "USED.ID"));
}

TEST_F(VdcutilTest, Utf8LocaleGetsTheBulletAsUtf8) {
  ProcessOptions options = Options();
  options.setEnv["LC_ALL"] = "en_US.UTF-8";
  ProcessResult r = RunProcess({BinPath("vdcutil")}, "", options);
  // The same bullet that the other tests expect as the single byte FE, here as the UTF-8 form of
  // U+25A0. The banner's corner and double line change from C9 CD CD in the same way.
  EXPECT_NE(r.output.find("\n\r \u25A0 No Work Done"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("\u2554\u2550\u2550"), std::string::npos) << r.output;
}

// Sharing with the door.

constexpr platform::OpenMode kDoorUpdate{Access::kReadWrite, Share::kDenyAll, Create::kNo};

TEST_F(VdcutilTest, WaitsWhileADoorHoldsTheStockFile) {
  Put("ACTIVE10.DAT", "1000001\r\n");
  Put("CHIT10.TXT", "1000002\r\n");
  File door;
  // This process plays the door: Share::kDenyAll refuses every other open until door is closed.
  ASSERT_EQ(door.Open(dir / "ACTIVE10.DAT", kDoorUpdate), 0);
  // Started without waiting for its end, because the test has to release the file while the
  // program runs.
  Conversation vdcutil({BinPath("vdcutil")}, Options());
  // Once this message is out, the run has met the refusal, so the checks below look at a program
  // that is really waiting.
  ASSERT_TRUE(vdcutil.WaitFor("\n\r \xFE Waiting for ACTIVE10.DAT, in use by another program"))
      << vdcutil.output();
  // Nothing has been touched while the door holds the file.
  EXPECT_EQ(Get("ACTIVE10.DAT"), "1000001\r\n");
  EXPECT_TRUE(Has("CHIT10.TXT"));
  // The next try of the waiting run now succeeds, and the merge goes on without a restart.
  door.Close();
  EXPECT_EQ(vdcutil.Wait(), 0);
  EXPECT_NE(vdcutil.output().find("\n\r \xFE Updated 1 of 1 $10 Ids read"), std::string::npos)
      << vdcutil.output();
  EXPECT_EQ(Get("ACTIVE10.DAT"), "1000001\r\n1000002\r\n");
}

// A door's open of the file from another process: 0 or the DOS code.
int DoorOpen(const std::string& path) {
  // A process of its own makes this an open by another program, which is what sharing is about.
  // Whatever it opened is gone when the child ends, so a probe leaves no hold behind.
  return RunInChild([&] {
    File f;
    return f.Open(path, {Access::kRead, Share::kDenyNone, Create::kNo});
  });
}

TEST_F(VdcutilTest, HoldsBothStockFilesWithoutSharingWhileItMerges) {
  Put("ACTIVE10.DAT", "1000001\r\n");
  Put("ACTIVE25.DAT", "2000001\r\n");
  // The list is a pipe: the run takes the stock files, then waits in opening the list
  // until this test opens the pipe's other end, so it stays in its merge meanwhile.
  ASSERT_EQ(RunProcess({"mkfifo", dir / "CHIT10.TXT"}, "").exitStatus, 0);

  Conversation vdcutil({BinPath("vdcutil")}, Options());
  ASSERT_TRUE(vdcutil.WaitFor("\n\r \xFE Open $10 data file for update")) << vdcutil.output();
  // Until the run holds the file, a door's open still succeeds; then it is refused.
  int rc = 0;
  // The message comes before the open, so the file may still be free when it is seen. The deadline
  // ends the polling if the run never takes the file, and the check after the loop then fails
  // instead of the test hanging.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((rc = DoorOpen(dir / "ACTIVE10.DAT")) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(rc, platform::kDosAccessDenied);
  // Held although only a $10 list exists, since the $25 stock also has to stay unchanged while the
  // merge checks against it.
  EXPECT_EQ(DoorOpen(dir / "ACTIVE25.DAT"), platform::kDosAccessDenied);
  // USED.ID stays open to the doors.
  EXPECT_EQ(DoorOpen(dir / "USED.ID"), 0);

  // Blocks until the run has the list open for reading; not inherited by children.
  std::FILE* list = std::fopen((dir / "CHIT10.TXT").c_str(), "we");
  ASSERT_NE(list, nullptr);
  std::fputs("1000002\r\n1000003\r\n", list);
  // Closing sends the buffered lines and gives the reader its end of file; without it the run
  // would keep reading and the wait below would not return.
  std::fclose(list);
  EXPECT_EQ(vdcutil.Wait(), 0);
  EXPECT_NE(vdcutil.output().find("\n\r \xFE Updated 2 of 2 $10 Ids read"), std::string::npos)
      << vdcutil.output();
  EXPECT_EQ(Get("ACTIVE10.DAT"), "1000001\r\n1000002\r\n1000003\r\n");
  // Both files can be opened again once the run has ended.
  EXPECT_EQ(DoorOpen(dir / "ACTIVE10.DAT"), 0);
  EXPECT_EQ(DoorOpen(dir / "ACTIVE25.DAT"), 0);
}

}  // namespace
}  // namespace veldc::importer

namespace veldc::importer {
namespace {

// The report only reads: whatever the order of its switches, no list is imported.
TEST(VdcutilReportTest, SwitchesInAnyOrderAndNothingImported) {
  // One command line and what it must give. The switches are matched in any case and order, and an
  // unknown one is refused even after -report.
  struct Case {
    std::vector<std::string> args;
    int exitStatus;
    const char* output;  // found in standard output ("" for nothing)
    const char* errors;  // found in standard error
  };
  const Case cases[] = {
      {{"-report"}, 0, "The books agree: 0 callers, 0 ledger entries.", ""},
      {{"-CSV", "-Report"}, 0, "section,denomination,file,in_stock,redeemed,in_file\r\n", ""},
      {{"-report", "-x"}, 1, "", "vdcutil: unknown switch -x\nTry 'vdcutil --help' for the usage."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    TempDir dir;
    WriteFile(dir / "CHIT10.TXT", "1000001\r\n");
    ProcessOptions options;
    options.setEnv = {{"VELDC", dir.str()}, {"LC_ALL", "C"}};
    std::vector<std::string> argv = {BinPath("vdcutil")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProcessResult r = RunProcess(argv, "", options);
    EXPECT_EQ(r.exitStatus, c.exitStatus) << r.output << r.errors;
    EXPECT_NE(r.output.find(c.output), std::string::npos) << r.output;
    EXPECT_NE(r.errors.find(c.errors), std::string::npos) << r.errors;
    // Checked for the refused command line as well: it must not fall through to an import that
    // would delete the list.
    EXPECT_TRUE(Exists(dir / "CHIT10.TXT"));
    EXPECT_FALSE(Exists(dir / "ACTIVE10.DAT"));
  }
}

// The door and the account editor only ever see a caller's first record: a second one
// (a balance nobody can spend, or one that takes over when the first goes) is named.
TEST(VdcutilReportTest, NamesEveryCallerWithMoreThanOneAccountRecord) {
  TempDir dir;
  std::string accounts;
  // Jane Sample stands at positions 1 and 3 with different balances, and Ann Other has an empty
  // account that the ledger below does not mention.
  for (const auto& [name, balance] : std::vector<std::pair<std::string, int32_t>>{
           {"Jane Sample", 30}, {"Bob Caller", 10}, {"Jane Sample", 500}, {"Ann Other", 0}}) {
    shared::AccountRecord r;
    r.name = name;
    r.balance = balance;
    r.total = balance;
    auto image = r.Encode();
    // The records are joined as raw bytes with nothing between them, so record n starts at (n - 1)
    // * kSize.
    accounts.append(reinterpret_cast<const char*>(image.data()), image.size());
  }
  WriteFile(dir / "VELDCHIT.USR", accounts);
  std::string error;
  ASSERT_TRUE(shared::AppendLedgerEntries(
      shared::PlainLedgerOpener(), dir / "VELDCHIT.LED",
      {shared::SysopLedgerEntry(shared::LedgerKind::kAccountAdded, "Jane Sample", 0, 30, 30),
       shared::SysopLedgerEntry(shared::LedgerKind::kAccountAdded, "Bob Caller", 0, 10, 10)},
      &error))
      << error;
  ProcessOptions options;
  options.setEnv = {{"VELDC", dir.str()}, {"LC_ALL", "C"}};
  ProcessResult table = RunProcess({BinPath("vdcutil"), "-report"}, "", options);
  EXPECT_EQ(table.exitStatus, 3) << table.output;
  // Positions count from 1 in file order, so (1, 3) tells the sysop which records to look at.
  EXPECT_NE(table.output.find("Disagreement: Jane Sample: 2 account records (1, 3)\n"),
            std::string::npos)
      << table.output;
  EXPECT_EQ(table.output.find("Disagreement: Bob Caller"), std::string::npos) << table.output;
  // A zero balance without any ledger entry is no disagreement.
  EXPECT_EQ(table.output.find("Disagreement: Ann Other"), std::string::npos) << table.output;
  ProcessResult csv = RunProcess({BinPath("vdcutil"), "-report", "-csv"}, "", options);
  EXPECT_EQ(csv.exitStatus, 3) << csv.output;
  // The row carries 30, the balance of the first record, and not 500 or the sum. The reason is in
  // quotes because it contains a comma.
  EXPECT_NE(csv.output.find("caller,Jane Sample,yes,30,30,0,0,0,0,30,30,1,no,\"2 account records "
                            "(1, 3)\"\r\n"),
            std::string::npos)
      << csv.output;

  // Once the second record is gone the books agree.
  WriteFile(dir / "VELDCHIT.USR", accounts.substr(0, 2 * shared::AccountRecord::kSize));
  ProcessResult after = RunProcess({BinPath("vdcutil"), "-report"}, "", options);
  EXPECT_EQ(after.exitStatus, 0) << after.output;
}

}  // namespace
}  // namespace veldc::importer
