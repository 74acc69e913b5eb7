// The door on Windows with its caller on a Winsock socket that the BBS let it inherit
// and named in DOOR32.SYS, as Windows BBSes start doors.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "../drop_fixtures.h"
#include "door/kit/kit.h"
#include "test_support.h"
#include "win32/socket_caller.h"

namespace veldc::kit {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using veldc::testing::LoopbackCall;
using veldc::testing::TempDir;

std::string Door() {
  std::string path = std::string(VELDC_TEST_DIR) + "/veldc_kit_test_door.exe";
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

TEST(Door32SocketTest, TheDoorTalksTelnetOnTheInheritedSocket) {
  TempDir dir;
  LoopbackCall call;
  ASSERT_TRUE(call.Connected());
  ASSERT_TRUE(call.Inheritable()) << GetLastError();
  testing::WriteFile(dir / "DOOR32.SYS", fixtures::Lines(fixtures::Door32("2", call.DoorHandle())));
  // The handle reaches a child at all (the platform layer's own test program says what
  // it finds there).
  const std::string probe = std::string(VELDC_TEST_DIR) + "/veldc_platform_probe.exe";
  ASSERT_EQ(testing::RunProcess({probe, "kind", call.DoorHandle()}, "").exitStatus, 2)
      << "the socket was not inherited";
  testing::ProcessOptions options;
  options.setEnv["VELDC_DEBUG"] = "1";
  options.workingDirectory = dir.str();
  options.timeout = 60s;
  testing::ProcessResult result;
  std::thread door([&] {
    result = testing::RunProcess({Door(), "-S" + dir.str(), "-L" + (dir / "L.LOG")}, "", options);
  });
  const bool prompted = call.caller().WaitFor("Cmd> ");
  if (prompted) {
    // DO BINARY and WILL NAWS get their answers; a window-size report is swallowed.
    call.caller().Send("\xff\xfd\x00\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0U"s);
    EXPECT_TRUE(call.caller().WaitFor("Any> "));
    call.caller().Send(
        std::string("a\xff\xff"
                    "b\r\0",
                    6));  // 0xFF data, and Enter as CR NUL
    EXPECT_TRUE(
        call.caller().WaitFor("[a\xff\xff"
                              "b]"));
    call.caller().Send("Q");
  }
  door.join();
  ASSERT_TRUE(prompted) << result.output << result.errors << testing::ReadFile(dir / "L.LOG");
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_NE(call.caller().received().find("\xff\xfb\x00"s), std::string::npos);  // WILL BINARY
  EXPECT_NE(call.caller().received().find("\xff\xfe\x1f"s), std::string::npos);  // DONT NAWS
  EXPECT_EQ(result.output, "");  // nothing went to standard output
  // Which way the line runs (Winsock, or the handle where Winsock refuses it).
  const std::string log = testing::ReadFile(dir / "L.LOG");
  EXPECT_NE(log.find("Line: telnet socket " + call.DoorHandle() + " (through "), std::string::npos)
      << log;
}

// The idle caller is timed out on the socket as on any line: the wait for a key ends.
TEST(Door32SocketTest, AnIdleCallerOnTheSocketIsTimedOut) {
  TempDir dir;
  LoopbackCall call;
  ASSERT_TRUE(call.Connected());
  ASSERT_TRUE(call.Inheritable()) << GetLastError();
  testing::WriteFile(dir / "DOOR32.SYS", fixtures::Lines(fixtures::Door32("2", call.DoorHandle())));
  testing::WriteFile(dir / "KIT.CFG", "InactivityTimeout 1\r\n");
  testing::ProcessOptions options;
  options.workingDirectory = dir.str();
  options.timeout = 60s;
  testing::ProcessResult result;
  std::thread door([&] {
    result = testing::RunProcess(
        {Door(), "-S" + dir.str(), "-L" + (dir / "L.LOG"), "-C" + (dir / "KIT.CFG")}, "", options);
  });
  const bool prompted = call.caller().WaitFor("Cmd> ");
  const bool told = prompted && call.caller().WaitFor("No key was pressed for too long", 40s);
  call.caller().Close();  // should the door wait on, the end of the call ends it
  door.join();
  const std::string log = testing::ReadFile(dir / "L.LOG");
  ASSERT_TRUE(prompted) << result.output << log;
  EXPECT_TRUE(told) << call.caller().received();
  EXPECT_EQ(result.exitStatus, kInactivityErrorlevel) << log;
  EXPECT_NE(log.find("User keyboard inactivity time limit exceeded, exiting door"),
            std::string::npos)
      << log;
}

// A socket opened without overlapped I/O runs through Winsock where Winsock takes it;
// where it does not, the door cannot wait for the caller on it and says so at once.
TEST(Door32SocketTest, ASocketWithoutOverlappedIoWorksOrIsRefusedWithTheReason) {
  TempDir dir;
  LoopbackCall call(false);
  ASSERT_TRUE(call.Connected());
  ASSERT_TRUE(call.Inheritable()) << GetLastError();
  testing::WriteFile(dir / "DOOR32.SYS", fixtures::Lines(fixtures::Door32("2", call.DoorHandle())));
  testing::ProcessOptions options;
  options.workingDirectory = dir.str();
  options.timeout = 60s;
  testing::ProcessResult result;
  std::atomic<bool> ended = false;
  std::thread door([&] {
    result = testing::RunProcess({Door(), "-S" + dir.str(), "-L" + (dir / "L.LOG")}, "", options);
    ended = true;
  });
  bool prompted = false;
  for (int step = 0; step < 150 && !prompted && !ended; ++step)
    prompted = call.caller().WaitFor("Cmd> ", 200ms);
  if (prompted) call.caller().Send("Q");
  door.join();
  const std::string said = result.output + result.errors + testing::ReadFile(dir / "L.LOG");
  if (prompted) {
    EXPECT_EQ(result.exitStatus, 0) << said;
  } else {
    EXPECT_EQ(result.exitStatus, kNoLineErrorlevel) << said;
    EXPECT_NE(said.find("DOOR32.SYS names connection " + call.DoorHandle() +
                        ": Winsock does not know the handle as a socket, and it was opened "
                        "without overlapped I/O"),
              std::string::npos)
        << said;
  }
}

}  // namespace
}  // namespace veldc::kit
