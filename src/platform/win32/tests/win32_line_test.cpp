// The caller's line on a socket that a BBS let this program inherit, whichever way the
// host lets the program use it (Winsock, or the handle itself where Winsock refuses it).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "test_support.h"
#include "win32/socket_caller.h"

namespace veldc::platform {
namespace {

using namespace std::chrono_literals;
using veldc::testing::LoopbackCall;

std::string Probe() {
  return std::string(VELDC_TEST_DIR) + "/veldc_platform_probe.exe";
}

// A socket opened for overlapped I/O (as socket() makes them) always carries the call.
// One opened without may be refused where Winsock does not take it, but then with the
// reason, and never by hanging.
TEST(Win32LineTest, AnInheritedSocketTimesOutCarriesEveryByteAndSeesTheHangUp) {
  for (bool overlapped : {true, false}) {
    SCOPED_TRACE(overlapped ? "overlapped" : "not overlapped");
    LoopbackCall call(overlapped);
    ASSERT_TRUE(call.Connected());
    ASSERT_TRUE(call.Inheritable()) << GetLastError();
    veldc::testing::ProcessOptions options;
    options.timeout = 60s;
    veldc::testing::ProcessResult result;
    std::atomic<bool> ended = false;
    std::thread child([&] {
      result = veldc::testing::RunProcess({Probe(), "line", call.DoorHandle()}, "", options);
      ended = true;
    });
    // "T": the wait with nothing sent ran its full time. (A refused line sends nothing;
    // the BBS's end still open here hides that the child has gone, so that is watched.)
    bool waited = false;
    for (int step = 0; step < 150 && !waited && !ended; ++step)
      waited = call.caller().WaitFor("T", 200ms);
    // Only the child holds the BBS's end now, so the caller's hang-up reaches it.
    call.CloseDoorEnd();
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    const std::string big(20000, 'x');  // more than one read at a time
    if (waited) {
      call.caller().Send(bytes);
      EXPECT_TRUE(call.caller().WaitFor(bytes));
      call.caller().Send(big);
      EXPECT_TRUE(call.caller().WaitFor(big));
    }
    call.caller().Close();
    child.join();
    if (!overlapped && result.output.find("without overlapped I/O") != std::string::npos) {
      EXPECT_FALSE(waited);
      EXPECT_EQ(result.exitStatus, 3);
      continue;
    }
    ASSERT_TRUE(waited) << call.caller().received() << result.output;
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_EQ(result.output.rfind("through ", 0), 0u) << "the way the line runs is not named";
  }
}

}  // namespace
}  // namespace veldc::platform
