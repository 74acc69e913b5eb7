// Child programs, the environment and the clock on Windows.

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/environment.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/win32/host.h"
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
      "plain",         "two words", "",       "quote\"inside", "trailing\\",   "back\\\\\"slashes",
      "a & b | c > d", "%PATH%",    "^caret", "tab\there",     "\xC3\xBCmlaut"};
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

// A line run by cmd.exe as the sysop's console runs one pasted into it; the test
// itself may add a redirection after it. Its exit status.
DWORD RunInCmd(const std::string& line) {
  std::wstring command = L"cmd.exe /d /s /c \"" + win32::Widen(line) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                     &pi) == 0)
    return 1000 + GetLastError();
  CloseHandle(pi.hThread);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  return code;
}

// Host paths throughout: cmd.exe knows nothing of the tests' own spelling of them.
std::string HostPath(const std::string& path) {
  return AbsoluteHostPath(path);
}

TEST(Win32ProcessTest, APastedCommandLineRunsTheProgramWithItsWordsAndNothingElse) {
  TempDir dir;
  const std::string probe = HostPath(Probe());
  const std::string out = HostPath(dir / "out.txt");
  const std::string pwned = HostPath(dir / "pwned.txt");
  // Each would run the probe a second time if cmd read a word as commands.
  const std::string run = "\"" + probe + "\" args \"" + pwned + "\" x";
  const std::vector<std::string> words = {
      "& " + run,
      "\" & " + run + " & \"",
      "a | b <c >d ^e (f)",
      "say \"hi\\\" & " + run,
      "trailing\\",
      "\\\\\"\\\\",
      "",
      "two  blanks",
      "-T\xC3\x9C"
      "ber_Bj\xC3\xB6rn",
  };
  for (const std::string& word : words) {
    const std::string line =
        PastableCommandLine({{"VELDC_TEST_WORD", word}}, {probe, "args", out, word, "last"});
    ASSERT_EQ(RunInCmd(line), 0u) << line;
    EXPECT_EQ(ReadFile(dir / "out.txt"), word + "\nlast\n") << line;
    const std::string env =
        PastableCommandLine({{"VELDC_TEST_WORD", word}}, {probe, "env", "VELDC_TEST_WORD"});
    ASSERT_EQ(RunInCmd(env + " > \"" + out + "\""), 0u) << env;
    // cmd's set removes a variable it is given no value for.
    EXPECT_EQ(ReadFile(dir / "out.txt"), word.empty() ? "unset" : word) << env;
  }
  // A variable without a value is one the program does not see, though the console had it.
  SetEnv("VELDC_TEST_GONE", "from before");
  const std::string gone =
      PastableCommandLine({{"VELDC_TEST_GONE", std::nullopt}}, {probe, "env", "VELDC_TEST_GONE"});
  ASSERT_EQ(RunInCmd(gone + " > \"" + out + "\""), 0u) << gone;
  UnsetEnv("VELDC_TEST_GONE");
  EXPECT_EQ(ReadFile(dir / "out.txt"), "unset") << gone;
  // A line cmd would change is one that runs nothing, pasted as it stands.
  const std::string refused = PastableCommandLine({}, {probe, "args", out, "%PATH% & " + run});
  EXPECT_EQ(refused.rfind("rem ", 0), 0u) << refused;
  EXPECT_EQ(RunInCmd(refused), 0u) << refused;
  EXPECT_FALSE(veldc::testing::Exists(dir / "pwned.txt"));
}

TEST(Win32ClockTest, NowAgreesWithTheUnixClockAndPacksTheDosWay) {
  const LocalTime now = Now();
  const LocalTime fromUnix = LocalTimeFromUnix(UnixTimeNow());
  EXPECT_EQ(now.year, fromUnix.year);
  EXPECT_GE(now.year, 2024);
  EXPECT_EQ(DosDateTime(FromDosDateTime(DosDateTime(now))) >> 16, DosDateTime(now) >> 16);
  const int64_t before = MonotonicMs();
  SleepMs(50);
  // The tick count moves in steps of up to 16 ms.
  EXPECT_GE(MonotonicMs() - before, 50 - 16);
  EXPECT_EQ(QueryHost().name, "Windows");
  EXPECT_GT(ProcessId(), 0);
}

}  // namespace
}  // namespace veldc::platform
