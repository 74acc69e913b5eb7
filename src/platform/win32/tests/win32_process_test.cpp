// Child programs, the environment and the clock on Windows.

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "test_support.h"

namespace veldc::platform {
namespace {

using veldc::testing::ReadFile;
using veldc::testing::TempDir;

std::string Probe() {
  return std::string(VELDC_TEST_DIR) + "/veldc_platform_probe.exe";
}

TEST(Win32ProcessTest, ArgumentsArriveAsTheyAreWithoutAShell) {
  TempDir dir;
  const std::vector<std::string> args = {
      "plain",         "two words", "",       "quote\"inside", "trailing\\", "back\\\\\"slashes",
      "a & b | c > d", "%PATH%",    "^caret", "tab\there", "\xC3\xBCmlaut"};
  std::vector<std::string> argv{Probe(), "args", dir / "out.txt"};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildResult r = RunProgram(argv);
  ASSERT_EQ(r.error, 0);
  ASSERT_EQ(r.exitStatus, 0);
  std::string expected;
  for (const std::string& a : args) expected += a + "\n";
  EXPECT_EQ(ReadFile(dir / "out.txt"), expected);
}

TEST(Win32ProcessTest, ExitStatusMissingProgramsAndBatchFiles) {
  EXPECT_EQ(RunProgram({Probe(), "exit", "7"}).exitStatus, 7);
  EXPECT_EQ(RunProgram({"no-such-program-here"}).error, kDosFileNotFound);
  TempDir dir;
  veldc::testing::WriteFile(dir / "RUN.BAT", "@echo off\r\n");
  // cmd.exe would read the arguments of a batch file as commands.
  EXPECT_EQ(RunProgram({dir / "RUN.BAT", "&", "echo"}).error, kDosAccessDenied);
  EXPECT_EQ(FindProgram(dir / "RUN.BAT", {}), "");
  // Found without its extension, as the host finds programs.
  std::string probe = Probe();
  probe.resize(probe.size() - 4);
  EXPECT_EQ(FindProgram(probe, {}), Probe());
}

TEST(Win32ProcessTest, TheChildGetsTheEnvironmentChangesAndOutputGoesToAFile) {
  TempDir dir;
  SetEnv("VELDC_TEST_KEPT", "kept");
  ChildIo io;
  io.output = ChildOutput::kFile;
  io.path = dir / "out.txt";
  io.environment = {{"VELDC_TEST_NEW", "new value"}, {"VELDC_TEST_KEPT", std::nullopt}};
  ASSERT_EQ(RunProgram({Probe(), "env", "VELDC_TEST_NEW"}, io).exitStatus, 0);
  ASSERT_EQ(RunProgram({Probe(), "env", "VELDC_TEST_KEPT"}, io).exitStatus, 0);
  EXPECT_EQ(ReadFile(dir / "out.txt"), "new valueunset");
  EXPECT_EQ(GetEnv("VELDC_TEST_KEPT").value_or(""), "kept");  // this program's own stays
  EXPECT_FALSE(GetEnv("VELDC_TEST_NEW").has_value());
}

TEST(Win32ProcessTest, CapturedOutputComesBackWithTheErrors) {
  ChildIo io;
  io.capture = true;
  ChildResult r = RunProgram({Probe(), "env", "VELDC_TEST_NONE"}, io);
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.output, "unset");
}

TEST(Win32ProcessTest, AChildPastItsTimeLimitIsEnded) {
  ChildIo io;
  io.timeLimitMs = 300;
  io.ownProcessGroup = true;
  const int64_t start = MonotonicMs();
  ChildResult r = RunProgram({Probe(), "sleep", "60000"}, io);
  ASSERT_EQ(r.error, 0);
  EXPECT_TRUE(r.timedOut) << "exit status " << r.exitStatus << ", signal " << r.signal;
  EXPECT_EQ(r.exitStatus, -1);
  EXPECT_LT(MonotonicMs() - start, 20000);
}

TEST(Win32ClockTest, NowAgreesWithTheUnixClockAndPacksTheDosWay) {
  const LocalTime now = Now();
  const LocalTime fromUnix = LocalTimeFromUnix(UnixTimeNow());
  EXPECT_EQ(now.year, fromUnix.year);
  EXPECT_GE(now.year, 2024);
  EXPECT_EQ(DosDateTime(FromDosDateTime(DosDateTime(now))) >> 16, DosDateTime(now) >> 16);
  const int64_t before = MonotonicMs();
  SleepMs(50);
  EXPECT_GE(MonotonicMs() - before, 40);
  EXPECT_EQ(QueryHost().name, "Windows");
  EXPECT_GT(ProcessId(), 0);
}

}  // namespace
}  // namespace veldc::platform
