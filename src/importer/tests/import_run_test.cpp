// Failures of an import run: each one is told, and no list is lost.

#include "importer/import_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/file.h"
#include "test_support.h"

namespace veldc::importer {
namespace {

using platform::Access;
using platform::Create;
using platform::File;
using platform::Share;
using veldc::testing::Exists;
using veldc::testing::ReadFile;
using veldc::testing::TempDir;
using veldc::testing::WriteFile;

struct RunResult {
  // Neither success nor the 1 that these tests expect, so a run that sets no result can't pass.
  int rc = -1;
  std::string out;
};

// Runs one import in the directory with plain output and gives back its exit code and all it
// printed.
RunResult Import(const TempDir& dir) {
  RunResult run;
  {
    // The inner block destroys the console before the result is returned, so output written on its
    // way out is still caught.
    Console console({false, false}, [&](std::string_view bytes) { run.out.append(bytes); });
    ImportSettings settings;
    settings.directory = dir.str();
    // Short, because the tests that hold a file must sit out the whole wait.
    settings.waitLimitMs = 300;
    run.rc = ImportLists(settings, console);
  }
  return run;
}

TEST(ImportRunTest, AStockFileThatCannotBeOpenedKeepsBothLists) {
  // The $25 list needs the $10 stock file too: an ID may stand in only one of them.
  struct Case {
    const char* name;
    // Puts the obstacle in place; a file opened through the second argument stays held until the
    // test closes it.
    std::function<void(const TempDir&, File*)> prepare;
    const char* reason;
  } cases[] = {
      {"held by a door",
       [](const TempDir& d, File* hold) {
         WriteFile(d / "ACTIVE10.DAT", "1000001\r\n");
         ASSERT_EQ(hold->Open(d / "ACTIVE10.DAT", {Access::kReadWrite, Share::kDenyAll}), 0);
       },
       "access denied"},
      {"name taken by a directory",
       [](const TempDir& d, File*) { std::filesystem::create_directory(d / "ACTIVE10.DAT"); },
       "is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // USED.ID is there and free, so the run gets past it and fails at the stock file.
    WriteFile(dir / "USED.ID", "");
    WriteFile(dir / "CHIT10.TXT", "1000002\r\n");
    WriteFile(dir / "CHIT25.TXT", "2000001\r\n");
    File hold;
    c.prepare(dir, &hold);
    std::string before = ReadFile(dir / "ACTIVE10.DAT");
    RunResult run = Import(dir);
    // Released before the checks below, so that the deny-all hold can't stand in the way of
    // reading the files back.
    hold.Close();
    EXPECT_EQ(run.rc, 1);
    for (const char* list : {"CHIT10.TXT", "CHIT25.TXT"}) {
      // Both lists are told with the same cause: even for CHIT25.TXT the message names
      // ACTIVE10.DAT.
      std::string message = std::string("\n\r \xFE Unable to open ACTIVE10.DAT (") + c.reason +
                            "), " + list + " kept";
      EXPECT_NE(run.out.find(message), std::string::npos) << run.out;
    }
    // The totals are still printed, with 0 of 0 for a list that was not read.
    EXPECT_NE(run.out.find("\n\r \xFE Updated 0 of 0 $10 Ids read"
                           "\n\r \xFE Updated 0 of 0 $25 Ids read"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(ReadFile(dir / "CHIT10.TXT"), "1000002\r\n");
    EXPECT_EQ(ReadFile(dir / "CHIT25.TXT"), "2000001\r\n");
    EXPECT_EQ(ReadFile(dir / "ACTIVE10.DAT"), before);
    EXPECT_EQ(ReadFile(dir / "ACTIVE25.DAT"), "");
  }
}

// Both spellings can stand side by side only where file names are case-sensitive. Either could be
// meant by CHIT10.TXT, so the run takes neither and leaves both in place.
TEST(ImportRunTest, ListNamesThatDifferOnlyInCaseAreNotGuessedAt) {
  TempDir dir;
  WriteFile(dir / "Chit10.txt", "1000001\r\n");
  WriteFile(dir / "chit10.TXT", "1000002\r\n");
  WriteFile(dir / "CHIT25.TXT", "2000001\r\n");
  RunResult run = Import(dir);
  // One list that fails is enough for exit code 1, though the $25 list goes through.
  EXPECT_EQ(run.rc, 1);
  // The message is checked in two parts because the names between them may come in either order.
  EXPECT_NE(run.out.find("\n\r \xFE Unable to read CHIT10.TXT (the names "), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(" differ only in case; rename one of them), CHIT10.TXT kept"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(Exists(dir / "Chit10.txt"));
  EXPECT_TRUE(Exists(dir / "chit10.TXT"));
  EXPECT_FALSE(Exists(dir / "ACTIVE10.DAT"));
  // The other list does not suffer for it.
  EXPECT_EQ(ReadFile(dir / "ACTIVE25.DAT"), "2000001\r\n");
  EXPECT_NE(run.out.find("\n\r \xFE Updated 0 of 0 $10 Ids read"
                         "\n\r \xFE Updated 1 of 1 $25 Ids read"),
            std::string::npos)
      << run.out;
}

// 1000001 is on the list and in USED.ID as well. While that file can't be read the run can't know
// this, so not even the unused 1000002 may be added.
TEST(ImportRunTest, UsedIdsHeldTooLongKeepTheListAndTheStockFile) {
  TempDir dir;
  WriteFile(dir / "USED.ID", "1000001\n");
  WriteFile(dir / "ACTIVE10.DAT", " *USED*\r\n");
  WriteFile(dir / "CHIT10.TXT", "1000001\r\n1000002\r\n");
  File hold;
  ASSERT_EQ(hold.Open(dir / "USED.ID", {Access::kReadWrite, Share::kDenyAll}), 0);
  RunResult run = Import(dir);
  EXPECT_EQ(run.rc, 1);
  EXPECT_NE(run.out.find("\n\r \xFE Unable to open USED.ID (access denied), CHIT10.TXT kept"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(ReadFile(dir / "ACTIVE10.DAT"), " *USED*\r\n");
  EXPECT_TRUE(Exists(dir / "CHIT10.TXT"));
}

TEST(ImportRunTest, NoUsedIdFileAndNoWayToCreateOneImportsNothing) {
  TempDir dir;
  std::filesystem::create_directory(dir / "USED.ID");
  WriteFile(dir / "CHIT10.TXT", "1000001\r\n");
  RunResult run = Import(dir);
  EXPECT_EQ(run.rc, 1);
  // The whole output is compared: without USED.ID the run stops before the lists, so no totals
  // follow, unlike in the tests above.
  EXPECT_EQ(run.out, "\n\r \xFE Unable to create USED.ID (access denied), no list imported");
  EXPECT_TRUE(Exists(dir / "CHIT10.TXT"));
  EXPECT_FALSE(Exists(dir / "ACTIVE10.DAT"));
}

}  // namespace
}  // namespace veldc::importer
