#include "platform/process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/signals.h"
#include "test_support.h"

namespace veldc::platform {
namespace {

using veldc::testing::ReadFile;
using veldc::testing::TempDir;

TEST(ProcessTest, ArgumentsArePassedAsTheyAreWithoutAShell) {
  TempDir dir;
  std::string out = dir / "out.txt";
  ChildResult r =
      RunProgram({"printf", "%s|", "a b", "$(touch pwned)", "; ls"}, {ChildOutput::kFile, out});
  // printf repeats its format for each argument, so three arguments give three fields ending in a
  // bar; a shell would have split or run them.
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(ReadFile(out), "a b|$(touch pwned)|; ls|");
  EXPECT_FALSE(veldc::testing::Exists(dir / "pwned"));
}

TEST(ProcessTest, ExitStatusAndMissingPrograms) {
  ChildResult r = RunProgram({"sh", "-c", "exit 7"}, {ChildOutput::kNull});
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(r.exitStatus, 7);
  r = RunProgram({"no-such-program-veldc"});
  // error says that the program could not be started, with 2 for not found, while a program that
  // ran and failed has error 0 and its own exitStatus.
  EXPECT_EQ(r.error, 2);
  r = RunProgram({"/nonexistent/dir/prog"});
  EXPECT_NE(r.error, 0);
  EXPECT_NE(FindProgram("sh", {}), "");
  EXPECT_EQ(FindProgram("no-such-program-veldc", {}), "");
}

TEST(ProcessTest, TheEnvironmentGetsItsChangesAndNothingElseChanges) {
  TempDir dir;
  std::string out = dir / "out.txt";
  ChildIo io{ChildOutput::kFile, out};
  io.environment = {{"VELDC_TEST_SET", "a 'b' $c"}, {"HOME", std::nullopt}};
  ChildResult r = RunProgram(
      {"sh", "-c", "printf '%s|%s|%s' \"$VELDC_TEST_SET\" \"${HOME-unset}\" \"$PATH\""}, io);
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(ReadFile(out), std::string("a 'b' $c|unset|") + std::getenv("PATH"));
  EXPECT_NE(std::getenv("HOME"), nullptr);  // this program's own stays as it was
}

// What a child writes, on standard output and error alike, comes back to the program
// (its last bytes when it writes much) and reaches no terminal or file of its own.
TEST(ProcessTest, ACapturedChildsOutputComesBack) {
  struct Case {
    const char* script;
    std::string output;
  } cases[] = {
      {"printf 'one\\n'; printf 'two' >&2; printf '\\nthree'", "one\ntwo\nthree"},
      {"exit 3", ""},
      {"head -c 200000 /dev/zero | tr '\\0' x; printf END",
       std::string(kCapturedBytes - 3, 'x') + "END"},
  };
  for (const Case& c : cases) {
    ChildIo io{ChildOutput::kInherit};
    io.capture = true;
    ChildResult r = RunProgram({"sh", "-c", c.script}, io);
    ASSERT_EQ(r.error, 0) << c.script;
    EXPECT_EQ(r.output, c.output) << c.script;
  }
}

// A child past its limit is ended with what it started; one within it is not touched.
TEST(ProcessTest, AChildPastItsTimeLimitIsEndedWithItsGroup) {
  TempDir dir;
  const std::string marker = dir / "grandchild-ran";
  struct Case {
    const char* script;
    bool ownGroup;
    bool timedOut;
    int exitStatus;
  } cases[] = {
      {"sleep 0.05; exit 4", true, false, 4},
      // The shell ignores SIGTERM, so only the kill after the grace ends it.
      {"trap '' TERM; sleep 30", false, true, -1},
      // A grandchild in the group must not outlive the limit.
      {"(sleep 1; touch \"$MARK\") & sleep 30", true, true, -1},
  };
  // Read through a pipe, a child's output must not outlast the limit either.
  for (bool capture : {false, true}) {
    for (const Case& c : cases) {
      ChildIo io{ChildOutput::kNull};
      io.ownProcessGroup = c.ownGroup;
      io.timeLimitMs = 300;
      io.capture = capture;
      io.environment = {{"MARK", marker}};
      const int64_t start = MonotonicMs();
      ChildResult r = RunProgram({"sh", "-c", c.script}, io);
      const int64_t took = MonotonicMs() - start;
      ASSERT_EQ(r.error, 0) << c.script;
      EXPECT_EQ(r.timedOut, c.timedOut) << c.script << " capture " << capture;
      EXPECT_EQ(r.exitStatus, c.exitStatus) << c.script;
      if (c.timedOut) {
        EXPECT_NE(r.signal, 0) << c.script;
        EXPECT_GE(took, 300) << c.script;
      }
      EXPECT_LT(took, 10000) << c.script;
    }
  }
  usleep(1500 * 1000);
  EXPECT_FALSE(veldc::testing::Exists(marker));
}

TEST(ProcessTest, AChildInAGroupOfItsOwnOutlivesAHangUpToTheParentsGroup) {
  TempDir dir;
  std::string out = dir / "out.txt";
  for (bool own : {true, false}) {
    // The child hangs up its parent's whole group, as a BBS does, then writes.
    int status = veldc::testing::RunInChild([&] {
      // Makes this process the leader of a new group, so that the kill of -$PPID below reaches it
      // and its child but not the test runner.
      setpgid(0, 0);
      CatchEndSignals();  // the parent, like the door, only notes the hang-up
      ChildIo io{ChildOutput::kFile, out};
      io.ownProcessGroup = own;
      // The sleep gives the hang-up time to strike; a shell still in the parent's group dies
      // before the echo.
      ChildResult r = RunProgram({"sh", "-c", "kill -HUP -$PPID; sleep 0.2; echo finished"}, io);
      // Proves that the hang-up really arrived; without this check the case with its own group
      // could pass though nothing was sent. 100 is a number the shell command does not return.
      if (PendingEndSignal() == 0) return 100;
      return r.signal != 0 ? 128 + r.signal : r.exitStatus;
    });
    if (own) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(ReadFile(out), "finished\n");
    } else {
      EXPECT_EQ(status, 128 + SIGHUP);
    }
  }
}

TEST(SignalsTest, AnEndSignalWaitsUntilTheDeferredWriteIsDone) {
  TempDir dir;
  std::string out = dir / "out.txt";
  int status = veldc::testing::RunInChild([&] {
    {
      EndSignalsDeferred outer;
      {
        // Closing the inner scope must not deliver the signal, because the outer one still
        // protects the write.
        EndSignalsDeferred inner;
        raise(SIGTERM);
      }
      // Still inside the outer one: the signal waits.
      ChildResult r = RunProgram({"sh", "-c", "echo written"}, {ChildOutput::kFile, out});
      if (r.exitStatus != 0) return 1;
    }
    return 2;  // not reached: the signal ends the program as the last scope closes
  });
  EXPECT_EQ(status, 128 + SIGTERM);
  EXPECT_EQ(ReadFile(out), "written\n");
}

TEST(ClockTest, DosPackedDateAndTime) {
  LocalTime t{1995, 6, 1, 12, 34, 57, 4, 0};
  // The year counts from 1980 above bit 9, the month sits above bit 5 and the day below it: 15 *
  // 512 + 6 * 32 + 1 = 7873.
  EXPECT_EQ(DosDate(t), ((1995 - 1980) << 9) | (6 << 5) | 1);
  // Seconds are kept in steps of two: 57 is stored as 28 and comes back as 56.
  EXPECT_EQ(DosTime(t), (12 << 11) | (34 << 5) | 28);
  LocalTime back = FromDosDateTime(DosDateTime(t));
  EXPECT_EQ(back.year, 1995);
  EXPECT_EQ(back.month, 6);
  EXPECT_EQ(back.day, 1);
  EXPECT_EQ(back.hour, 12);
  EXPECT_EQ(back.minute, 34);
  EXPECT_EQ(back.second, 56);  // seconds lose their lowest bit
  LocalTime now = Now();
  EXPECT_GE(now.year, 2024);
  EXPECT_GE(now.weekday, 0);
  EXPECT_LE(now.weekday, 6);
}

}  // namespace
}  // namespace veldc::platform
