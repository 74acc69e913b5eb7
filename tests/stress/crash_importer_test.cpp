// The importer killed (or hung up) at every file write of a run that merges both lists,
// in turn: the next run finishes the import, every stock record is whole and every ID
// is there once.

#include <gtest/gtest.h>

#include <csignal>
#include <map>

#include "stress_support.h"
#include "test_support.h"
#include "test_tools.h"

namespace veldc::importer {
namespace {

using stress::FileCall;
using veldc::testing::BinPath;
using veldc::testing::Exists;
using veldc::testing::ProcessOptions;
using veldc::testing::ProcessResult;
using veldc::testing::RunProcess;
using veldc::testing::TempDir;
using veldc::testing::WriteFile;

std::string Lines(int first, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::to_string(first + i) + "\r\n";
  return text;
}

class ImporterCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Exists(BinPath("vdcutil"))) << "vdcutil is not built";
    VELDC_NEED_TOOL("strace");
  }

  ProcessOptions Options() const {
    ProcessOptions options;
    options.setEnv = {{"VELDC", dir.str()}, {"LC_ALL", "C"}};
    return options;
  }
  std::vector<std::string> Import() const { return {BinPath("vdcutil")}; }

  // Stock files holding a used and two available IDs each, USED.ID, and lists that
  // bring new IDs and one the stock file has.
  void Reset() {
    WriteFile(dir / "ACTIVE10.DAT", " *USED*\r\n1000001\r\n1000002\r\n");
    WriteFile(dir / "ACTIVE25.DAT", " *USED*\r\n2500001\r\n2500002\r\n");
    WriteFile(dir / "USED.ID", "1000000\r\n2500000\r\n");
    WriteFile(dir / "CHIT10.TXT", Lines(1000002, 40));
    WriteFile(dir / "CHIT25.TXT", Lines(2500002, 30));
  }

  // Both stock files whole, each ID once, every listed ID there, no list left.
  void CheckStock() {
    for (const auto& [file, first, count] :
         {std::tuple{"ACTIVE10.DAT", 1000001, 41}, std::tuple{"ACTIVE25.DAT", 2500001, 31}}) {
      std::vector<std::string> records;
      ASSERT_TRUE(stress::ReadStock(dir / file, &records));
      std::map<std::string, int> seen;
      for (const std::string& id : records) ++seen[id];
      EXPECT_EQ(seen[" *USED*"], 1) << file;
      EXPECT_EQ(records.size(), static_cast<size_t>(count) + 1) << file;
      for (int i = 0; i < count; ++i)
        EXPECT_EQ(seen[std::to_string(first + i)], 1) << file << " " << first + i;
    }
    EXPECT_FALSE(Exists(dir / "CHIT10.TXT"));
    EXPECT_FALSE(Exists(dir / "CHIT25.TXT"));
  }

  std::vector<FileCall> ImportCalls() {
    Reset();
    const std::string trace = dir / "trace.txt";
    EXPECT_EQ(RunProcess(stress::Traced(trace, Import()), "", Options()).exitStatus, 0);
    CheckStock();
    return stress::FileCallsIn(trace, stress::RealPath(dir.str()));
  }

  TempDir dir;
};

TEST_F(ImporterCrashTest, AKillAtAnyWriteIsFinishedByTheNextRun) {
  const std::vector<FileCall> calls = ImportCalls();
  // Per list: the append, its sync, the list's removal.
  ASSERT_GE(calls.size(), 6u);
  for (const FileCall& call : calls) {
    SCOPED_TRACE(call.syscall + " #" + std::to_string(call.nth) + " on " + call.path);
    Reset();
    ProcessResult killed =
        RunProcess(veldc::testing::WithFault({call.syscall, call.nth}, Import()), "", Options());
    ASSERT_EQ(killed.signal, SIGKILL) << "the run did not reach this write";
    ProcessResult after = RunProcess(Import(), "", Options());
    ASSERT_EQ(after.exitStatus, 0) << after.output;
    CheckStock();
  }
}

TEST_F(ImporterCrashTest, AHangUpAtAnyWriteWaitsUntilTheListIsMerged) {
  const std::vector<FileCall> calls = ImportCalls();
  ASSERT_GE(calls.size(), 6u);
  for (const FileCall& call : calls) {
    SCOPED_TRACE(call.syscall + " #" + std::to_string(call.nth) + " on " + call.path);
    Reset();
    veldc::testing::Fault hangUp{call.syscall, call.nth};
    hangUp.signal = "HUP";
    ProcessResult hungUp = RunProcess(veldc::testing::WithFault(hangUp, Import()), "", Options());
    EXPECT_EQ(hungUp.signal, SIGHUP);
    // The list being merged when the hang-up came is merged and gone.
    const bool second = call.path.find("25") != std::string::npos;
    EXPECT_FALSE(Exists(dir / (second ? "CHIT25.TXT" : "CHIT10.TXT")));
    ProcessResult after = RunProcess(Import(), "", Options());
    ASSERT_EQ(after.exitStatus, 0) << after.output;
    CheckStock();
  }
}

}  // namespace
}  // namespace veldc::importer
